#include "media/LoadPicture.h"
#include "core/Errors.h"
#include "media/PictureBox.h"
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace {
// Far beyond any picture the reader would accept.
constexpr std::uintmax_t MaxPictureBytes = 1024u * 1024 * 1024;
}

void LoadPicture(TPictureBox &box, const std::string &path)
{
    auto fail = [&path](const std::string &why) {
        throw TMediaError("Cannot load the picture \"" + path + "\": " + why);
    };
    namespace fs = std::filesystem;
    // The path is the file system's own bytes, which need not be UTF-8: it is read here and
    // never handed to Qt as a name.
    const fs::path file(path);
    std::string extension = file.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    const QByteArray kind = QByteArray::fromStdString(extension);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        fail("the file does not exist");
    if (kind.isEmpty() || !QImageReader::supportedImageFormats().contains(kind))
        fail("pictures of this kind cannot be read");
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        fail(ec.message());
    if (size > MaxPictureBytes)
        fail("the file is too large");
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.read(bytes.data(), std::streamsize(bytes.size())))
        fail("the file cannot be read");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind);
    // The kind is the one the name says: a ".bmp" holding something else is no picture.
    reader.setAutoDetectImageFormat(false);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        fail(reader.errorString().toStdString());
    box.SetPicture(picture);
}
