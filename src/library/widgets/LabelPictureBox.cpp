/*
 * Gives a label's inner size and shows or clears its picture; once the label is destroyed, the
 * guarded pointer makes both sizes zero and setPicture does nothing.
 */
#include "library/widgets/LabelPictureBox.h"

#include <QLabel>
#include <QPixmap>

namespace coffrel {

LabelPictureBox::LabelPictureBox(QLabel* label) : m_label(label) {}

double LabelPictureBox::scaleWidth() const
{
    return m_label ? m_label->contentsRect().width() : 0.0;
}

double LabelPictureBox::scaleHeight() const
{
    return m_label ? m_label->contentsRect().height() : 0.0;
}

void LabelPictureBox::setPicture(const QImage& picture)
{
    if (!m_label)
        return;
    if (picture.isNull())
        m_label->clear();
    else
        m_label->setPixmap(QPixmap::fromImage(picture));
}

}  // namespace coffrel
