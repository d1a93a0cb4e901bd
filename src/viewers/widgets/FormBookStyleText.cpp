/*
 * Creates the text book's controller over the canvas model, clearing m_resizeAfterLoad before
 * attaching, and unloads it if still loaded.
 */
#include "viewers/widgets/FormBookStyleText.h"

#include "drawing/widgets/ucCanvas.h"

FormBookStyleText::FormBookStyleText(QWidget* parent) : BookForm(parent)
{
    m_ctl = std::make_unique<coffrel::books::TextBookWindow>(m_canvas->model());
    m_resizeAfterLoad = false;
    attach(m_ctl.get());
}

FormBookStyleText::~FormBookStyleText()
{
    if (m_loaded && !m_unloaded)
        m_ctl->unload();
}
