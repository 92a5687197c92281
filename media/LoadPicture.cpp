#include "media/LoadPicture.h"
#include "core/Dictionary.h"
#include "core/DictFiles.h"
#include "core/MediaNumbers.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/ShortString.h"
#include "media/PictureBox.h"
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstdio>
#include <fcntl.h>
#include <fstream>

namespace {
// Far beyond any picture the reader would accept.
constexpr std::uintmax_t MaxPictureBytes = std::uintmax_t(1024) * 1024 * 1024;
}

void LoadPicture(TPictureBox &box, const std::string &path) { LoadPicture(box, path, path); }

void LoadPicture(TPictureBox &box, const std::string &path, const std::string &shownName)
{
    auto fail = [&shownName](const std::string &why) {
        throw TMediaError("Cannot load the picture \"" + shownName + "\": " + why);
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

namespace {
// Never over another file: a name that was free a moment ago may not be any more.
bool MoveToFreeName(const std::string &from, const std::string &to)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}
}

const char OtherPicturesFilter[] = "Pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.webp";

std::string AssignPicture(const TDictionary &dictionary, TPictureBox &box,
    const std::string &chosen, const TShortString &current, const TMediaStore &convert)
{
    namespace fs = std::filesystem;
    // The current picture is read only when it is a plain file of the folder, never through a
    // link; a link named by the entry still goes when it is replaced.
    const std::string currentPath
        = current.Empty() ? std::string() : MediaFilePath(dictionary, current);
    const std::string replacedPath
        = current.Empty() ? std::string() : MediaFilePath(dictionary, current, true);
    if (!currentPath.empty() && SameFileOrFolder(chosen, currentPath)) {
        LoadPicture(box, currentPath, chosen);
        return current.Str();
    }

    std::error_code ec;
    const fs::path target = fs::canonical(chosen, ec);
    const std::string source = ec ? chosen : target.string();
    TMediaNumbers numbers(dictionary);
    const std::int32_t number = numbers.Next(TMediaKind::Picture);
    const std::string copy = JoinPath(dictionary.Folder(), std::to_string(number) + ".bmp");
    if (convert && FileExists(source) && !IsBmpFile(source)) {
        if (convert(source, TMediaKind::Picture, copy) != TMediaOutcome::Stored)
            throw TMediaError("Cannot load the picture \"" + chosen
                + "\": it is no picture that can be read (BMP, PNG, JPEG, GIF or WebP)");
    } else if (!CopyFileReplacing(source, copy)) {
        throw TMediaError("Cannot load the picture \"" + chosen + "\": "
            + (fs::is_regular_file(source, ec) ? "it cannot be copied into the dictionary's folder"
                                               : "the file does not exist"));
    }
    try {
        LoadPicture(box, copy, chosen);
    } catch (...) {
        DeleteFileQuietly(copy);
        throw;
    }
    if (replacedPath.empty())
        return std::to_string(number) + ".bmp";
    DeleteFileQuietly(replacedPath);
    // The replaced picture's number is free again (the entry names it no more), and the
    // smallest free number is the rule.
    numbers.Release(current.Str());
    const std::int32_t lowest = numbers.Next(TMediaKind::Picture);
    if (lowest < number
        && MoveToFreeName(copy, JoinPath(dictionary.Folder(), std::to_string(lowest) + ".bmp")))
        return std::to_string(lowest) + ".bmp";
    return std::to_string(number) + ".bmp";
}
