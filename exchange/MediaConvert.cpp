/*
 * Stores a picture or sound for an import, trying a plain copy first and converting when that
 * leaves the file out. StoreMediaConverting picks the converter by kind; both answer Refused for a
 * file over a size or length limit and LeftOut for one that cannot be read or written. A sound is
 * written while it is decoded, so its target is deleted again on failure.
 */
#include "exchange/MediaConvert.h"
#include "core/DictFiles.h"
#include "core/ImportPlan.h"
#include "core/ReplaceFile.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <sndfile.h>
#include <unistd.h>
#include <vector>

namespace {

TMediaOutcome ConvertPicture(const std::string &source, const std::string &target)
{
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(source)));
    // Turns the picture as its orientation tag says, since the BMP written below carries no such
    // tag.
    reader.setAutoTransform(true);
    // Bounded before anything is decoded: the header's size and the file's.
    const QSize size = reader.size();
    const qint64 fileBytes = QFileInfo(reader.fileName()).size();
    if (size.isValid()
        && !PictureSizeFits(size.width(), size.height(), static_cast<std::uint64_t>(fileBytes)))
        return TMediaOutcome::Refused;
    if (static_cast<std::uint64_t>(fileBytes) > LargestPictureBytes)
        return TMediaOutcome::Refused;
    QImage image = reader.read();
    // Covers formats whose header gave no size above. The file's bytes have already been held to
    // their limit, so 0 is passed for them.
    if (!image.isNull() && !PictureSizeFits(image.width(), image.height(), 0))
        return TMediaOutcome::Refused;
    if (image.isNull())
        return TMediaOutcome::LeftOut;
    // BMP has no alpha worth keeping: transparent parts over white, as a viewer shows them.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor c = image.pixelColor(x, y);
                const double a = c.alphaF();
                // Each channel becomes c * a + (1 - a): black at alpha 0.25 gives 0.75, a light
                // grey, and a fully transparent pixel gives white.
                flat.setPixelColor(x, y,
                    QColor::fromRgbF(float(c.redF() * a + (1 - a)), float(c.greenF() * a + (1 - a)),
                        float(c.blueF() * a + (1 - a))));
            }
        image = flat;
    } else if (image.format() != QImage::Format_RGB32
        && image.format() != QImage::Format_Indexed8) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    // Encoded in memory first, so a picture that cannot be encoded leaves no target behind.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
        return TMediaOutcome::LeftOut;
    return WriteNewFile(target,
               [&bytes](int fd) {
                   return WriteAllBytes(
                       fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
               })
            == 0
        ? TMediaOutcome::Stored
        : TMediaOutcome::LeftOut;
}

TMediaOutcome ConvertSound(const std::string &source, const std::string &target)
{
    SF_INFO in {};
    SNDFILE *from = sf_open(source.c_str(), SFM_READ, &in);
    if (!from)
        return TMediaOutcome::LeftOut;
    // A header that claims more than the longest recording is refused before a byte is
    // written; one that cannot tell is held to it while converting.
    const bool known = in.frames > 0 && in.frames != SF_COUNT_MAX;
    if (known && !SoundLengthFits(in.frames, in.samplerate)) {
        sf_close(from);
        return TMediaOutcome::Refused;
    }
    SF_INFO out {};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const int fd = sf_format_check(&out) ? CreateNewFile(target) : -1;
    // SF_TRUE hands the descriptor to libsndfile, so sf_close(to) closes it as well.
    SNDFILE *to = fd >= 0 ? sf_open_fd(fd, SFM_WRITE, &out, SF_TRUE) : nullptr;
    if (!to) {
        if (fd >= 0) {
            ::close(fd);
            DeleteFileQuietly(target);
        }
        sf_close(from);
        return TMediaOutcome::LeftOut;
    }
    // A frame holds one sample per channel, so a stereo sound needs 8192 shorts for 4096 frames.
    std::vector<short> frames(4096 * static_cast<std::size_t>(in.channels));
    bool ok = true;
    bool tooLong = false;
    sf_count_t total = 0;
    for (;;) {
        sf_count_t got = sf_readf_short(from, frames.data(), 4096);
        if (got <= 0)
            break;
        // Counts the block before it is written, which also stops a file whose header gave no
        // length or too small a one.
        if (!SoundLengthFits(total + got, in.samplerate)) {
            ok = false;
            tooLong = true;
            break;
        }
        if (sf_writef_short(to, frames.data(), got) != got) {
            ok = false;
            break;
        }
        total += got;
    }
    // A read error ends the loop just as the end of the file does, so it is told apart here; a
    // sound with no frames fails too.
    ok = sf_error(from) == SF_ERR_NO_ERROR && ok && total > 0;
    sf_close(from);
    // Closing completes the WAV header, so its result counts. The call stands first so that it
    // runs even when ok is already false.
    ok = sf_close(to) == 0 && ok;
    if (!ok)
        DeleteFileQuietly(target);
    return ok ? TMediaOutcome::Stored : tooLong ? TMediaOutcome::Refused : TMediaOutcome::LeftOut;
}

} // namespace

TMediaOutcome StoreMediaConverting(
    const std::string &source, TMediaKind kind, const std::string &target)
{
    TMediaOutcome plain = StoreMediaAsIs(source, kind, target);
    if (plain != TMediaOutcome::LeftOut || !IsPlainFileToRead(source))
        return plain;
    if (kind == TMediaKind::Picture ? IsBmpFile(source) : IsWavFile(source))
        return plain; // the right format, but the copy failed
    return kind == TMediaKind::Picture ? ConvertPicture(source, target)
                                       : ConvertSound(source, target);
}
