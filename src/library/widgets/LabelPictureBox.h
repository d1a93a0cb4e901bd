#pragma once
// A QLabel as the picture box of the library object's picture display: its contents rectangle is the inner
// size, the picture becomes its pixmap.
#include <QPointer>

#include "library/PictureBox.h"

class QLabel;

namespace coffrel {

class LabelPictureBox : public PictureBox {
public:
    explicit LabelPictureBox(QLabel* label);
    QLabel* label() const { return m_label; }
    double scaleWidth() const override;
    double scaleHeight() const override;
    void setPicture(const QImage& picture) override;

private:
    QPointer<QLabel> m_label;
};

}  // namespace coffrel
