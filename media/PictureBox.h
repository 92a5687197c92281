#pragma once
#include <QImage>
#include <QWidget>

// A picture box that stretches its picture to its own size, proportions not kept, and allows
// single-pixel reading and writing of the picture.
class TPictureBox final : public QWidget {
    Q_OBJECT
public:
    explicit TPictureBox(QWidget *parent = nullptr);

    void SetPicture(const QImage &picture);
    void ClearPicture();
    bool HasPicture() const { return !picture_.isNull(); }
    const QImage &Picture() const { return picture_; }
    // Pixels outside the picture are neither read (returns false) nor written.
    bool PixelAt(int x, int y, QRgb &colour) const;
    void SetPixelAt(int x, int y, QRgb colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture_;
};
