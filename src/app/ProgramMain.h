#pragma once

// Program start: the application object, the start objects in their order, the event loop.
// Returns when the main window has closed.
int ProgramMain();

// The start objects without the event loop: mainform, dbform (which connects), dbizbira, dbprint
// (the report module with its templates) and SOpozorilo, in this order. A failed connection or an
// unreadable template is shown by the default error display and start goes on. FreeStartObjects() releases
// them again, the connection last.
void CreateStartObjects();
void FreeStartObjects();
