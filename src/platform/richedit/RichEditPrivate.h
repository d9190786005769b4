#pragma once

// What the editor's parts share: the editor's inner state.

#include "platform/richedit/PageView.h"
#include "platform/richedit/RichEdit.h"
#include "platform/richedit/Ruler.h"

#include <QHash>
#include <QPointer>

class QActionGroup;

namespace ui {

struct RichEdit::Private
{
    PageTextEdit* Edit = nullptr;
    PageView* View = nullptr;
    QPointer<RichEditRuler> HRuler;
    QPointer<RichEditRuler> VRuler;
    QHash<Action, QAction*> Actions;
    QActionGroup* Alignments = nullptr;
    QActionGroup* Wraps = nullptr;
};

} // namespace ui
