/*
 * Creates the picture book's controller over the canvas model, attaches it, and unloads it on
 * destruction if still loaded.
 */
#include "viewers/widgets/FormBookStylePicture.h"

#include "drawing/widgets/ucCanvas.h"

FormBookStylePicture::FormBookStylePicture(QWidget* parent) : BookForm(parent)
{
    m_ctl = std::make_unique<coffrel::books::PictureBookWindow>(m_canvas->model());
    attach(m_ctl.get());
}

FormBookStylePicture::~FormBookStylePicture()
{
    if (m_loaded && !m_unloaded)
        m_ctl->unload();
}
