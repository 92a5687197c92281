#include "LoadPicture.h"
#include "Errors.h"
#include "PictureBox.h"
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

void LoadPicture(TPictureBox &box, const std::string &path)
{
    const QString name = QString::fromStdString(path);
    const QByteArray kind = QFileInfo(name).suffix().toLower().toLatin1();
    auto fail = [&path](const QString &why) {
        throw TMediaError("Cannot load the picture \"" + path + "\": " + why.toStdString());
    };
    if (!QFileInfo(name).isFile())
        fail("the file does not exist");
    if (kind.isEmpty() || !QImageReader::supportedImageFormats().contains(kind))
        fail("pictures of this kind cannot be read");
    QImageReader reader(name, kind);
    // The kind is the one the name says: a ".bmp" holding something else is no picture.
    reader.setAutoDetectImageFormat(false);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        fail(reader.errorString());
    box.SetPicture(picture);
}
