/*
 * Keeps one picture, which paintEvent draws over the whole widget. Changes only queue a repaint
 * through update(). Pixel coordinates are the picture's own, not the stretched ones on screen.
 */
#include "media/PictureBox.h"
#include <QPainter>

TPictureBox::TPictureBox(QWidget *parent)
    : QWidget(parent)
{
}

void TPictureBox::SetPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

void TPictureBox::ClearPicture()
{
    picture_ = QImage();
    update();
}

// On false, `colour` keeps its old value.
bool TPictureBox::PixelAt(int x, int y, QRgb &colour) const
{
    if (picture_.isNull() || !picture_.valid(x, y))
        return false;
    colour = picture_.pixel(x, y);
    return true;
}

void TPictureBox::SetPixelAt(int x, int y, QRgb colour)
{
    if (picture_.isNull() || !picture_.valid(x, y))
        return;
    // Palette and packed formats cannot take an arbitrary colour.
    if (picture_.format() != QImage::Format_RGB32 && picture_.format() != QImage::Format_ARGB32)
        picture_ = picture_.convertToFormat(
            picture_.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // setPixel detaches shared image data first, so the QImage passed to SetPicture does not
    // change.
    picture_.setPixel(x, y, colour);
    update();
}

void TPictureBox::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    // Stretched to the box, proportions not kept.
    painter.drawImage(rect(), picture_);
}
