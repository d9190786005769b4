#pragma once

#include <functional>

class QWidget;

namespace ui {

// Clears a form's global variable when the form is released, if it still names that form.
class FormVariable
{
public:
    template <class Form, class Self>
    void bind(Form*& variable, Self* self)
    {
        m_reset = [&variable, self] {
            if (variable == self)
                variable = nullptr;
        };
    }
    void reset()
    {
        if (m_reset)
            m_reset();
        m_reset = nullptr;
    }

private:
    std::function<void()> m_reset;
};

// Moves a window to the centre of its screen.
void centreOnScreen(QWidget* window);

} // namespace ui
