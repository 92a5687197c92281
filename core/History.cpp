#include "core/History.h"
#include "core/Clock.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <type_traits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

const char HistoryFileName[] = "History.txt";
const char HistoryStateFileName[] = "History.state";

namespace {

const char HeaderV2[] = "Vocabrix history 2";

// Terms may hold any byte; the line breaks, tabs and the escape itself are written escaped.
std::string Escape(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text)
{
    if (text.find('\\') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return out;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The log is UTF-8; the entries hold the record file's bytes.
std::string TermToLog(std::string_view bytes)
{
    return Escape(IsAscii(bytes) ? std::string(bytes) : FromCodePage(bytes));
}

bool TermFromLog(std::string_view field, std::string &term)
{
    term = Unescape(field);
    if (IsAscii(term))
        return !term.empty();
    try {
        term = ToCodePage(term);
    } catch (const TTextError &) {
        return false; // a term this dictionary cannot hold is none of its entries
    }
    return !term.empty();
}

// Takes the next blank-ended field off the front of `line`.
std::string_view TakeField(std::string_view &line)
{
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
    return field;
}

template <typename T> bool TakeNumber(std::string_view &line, T &value)
{
    const std::string_view field = TakeField(line);
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && ptr == field.data() + field.size() && !field.empty();
}

bool TakeDateTime(std::string_view &line, std::int64_t &when)
{
    const std::optional<std::int64_t> parsed = ParseDateTimeText(TakeField(line));
    if (parsed)
        when = *parsed;
    return parsed.has_value();
}

const char *GradeName(TGrade grade)
{
    switch (grade) {
    case TGrade::Again:
        return "again";
    case TGrade::Hard:
        return "hard";
    case TGrade::Good:
        return "good";
    case TGrade::Easy:
        return "easy";
    }
    return "good";
}

bool TakeGrade(std::string_view &line, TGrade &grade)
{
    const std::string_view field = TakeField(line);
    for (TGrade g : { TGrade::Again, TGrade::Hard, TGrade::Good, TGrade::Easy })
        if (field == GradeName(g)) {
            grade = g;
            return true;
        }
    return false;
}

// What reading the lines in turn needs besides the history.
struct TReplay {
    bool Log; // version 2
    const TFsrs &Fsrs;
    const TReviewSettings &Settings;
    // The local day of the last answer's quarter hour: every zone's offset is a whole number
    // of quarter hours, so a day never begins inside one, and the log comes in time order.
    std::int64_t Quarter = INT64_MIN;
    std::int64_t Day = 0;

    std::int64_t DayOf(std::int64_t when)
    {
        const std::int64_t quarter = when >= 0 ? when / 900 : (when - 899) / 900;
        if (quarter != Quarter) {
            Quarter = quarter;
            Day = LocalDay(when);
        }
        return Day;
    }
};

// One line of either version; a line that does not parse changes nothing.
void ApplyLine(TDictHistory &history, std::string_view line, TReplay &replay)
{
    const bool log = replay.Log;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() < 1 || (line.size() > 1 && line[1] != ' '))
        return;
    const char kind = line[0];
    line.remove_prefix(std::min<std::size_t>(2, line.size()));
    std::string term;
    switch (kind) {
    case 'A':
    case 'R': {
        TAnswerRecord a;
        a.Imported = kind == 'R';
        int first = 0;
        if (log && TakeDateTime(line, a.When) && TakeGrade(line, a.Grade)
            && TakeNumber(line, a.Tries) && TakeNumber(line, first) && (first == 0 || first == 1)
            && TermFromLog(line, a.Term)) {
            a.RightFirst = first == 1;
            history.RecordOn(replay.DayOf(a.When), a, replay.Fsrs, replay.Settings);
        }
        break;
    }
    case 'E': {
        TEntryHistory h;
        const bool counts = TakeNumber(line, h.Asked) && TakeNumber(line, h.RightFirst)
            && (log ? TakeDateTime(line, h.LastAsked) : TakeNumber(line, h.LastAsked))
            && h.Asked >= 0 && h.RightFirst >= 0;
        if (counts && (log ? TermFromLog(line, term) : !(term = Unescape(line)).empty()))
            history.Entries[term] = h;
        break;
    }
    case 'T': {
        TTestScore t;
        if ((log ? TakeDateTime(line, t.When) : TakeNumber(line, t.When))
            && TakeNumber(line, t.Right) && TakeNumber(line, t.Asked) && line.empty())
            history.RecordTest(t);
        break;
    }
    case 'S': {
        std::int64_t when = 0;
        if (log && TakeDateTime(line, when) && line.empty() && !history.UnderReview())
            history.ReviewSince = when;
        break;
    }
    case 'M': {
        std::int64_t when = 0;
        TMemoryState memory;
        // A memory made elsewhere holds whenever the dictionary went under review.
        if (log && history.UnderReview() && TakeDateTime(line, when)
            && TakeNumber(line, memory.Stability) && TakeNumber(line, memory.Difficulty)
            && memory.Stability > 0 && memory.Difficulty >= 1 && memory.Difficulty <= 10
            && TermFromLog(line, term)) {
            TReviewState &r = history.Reviews[term];
            if (r.IsNew()) {
                const std::int64_t day = replay.DayOf(when);
                r.Reps = 1;
                r.Memory = memory;
                r.FirstDay = r.LastDay = day;
                r.LastGrade = TGrade::Good;
                r.DueDay = DueDayAfter(term, day, memory, replay.Fsrs, replay.Settings);
            }
        }
        break;
    }
    case 'N': {
        const std::size_t tab = line.find('\t');
        std::string to;
        if (log && tab != std::string_view::npos && TermFromLog(line.substr(0, tab), term)
            && TermFromLog(line.substr(tab + 1), to))
            history.Rename(term, to);
        break;
    }
    case 'D':
        if (log && TermFromLog(line, term))
            history.Forget(term);
        break;
    default:
        break;
    }
}

// Every whole line of `text` in turn. In a log a last line without its break was cut off and is
// left out; an older file was written whole.
void ApplyLines(TDictHistory &history, std::string_view text, bool log, const TFsrs &fsrs,
    const TReviewSettings &settings)
{
    TReplay replay { log, fsrs, settings };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            if (!log)
                ApplyLine(history, text, replay);
            break;
        }
        ApplyLine(history, text.substr(0, end), replay);
        text.remove_prefix(end + 1);
    }
}

std::string FilePath(const std::string &folder)
{
    // A file already there keeps its spelling, so saving over "HISTORY.TXT" makes no second file
    // beside it.
    const std::optional<std::string> found = FindFileNoCase(folder, HistoryFileName);
    return found ? *found : JoinPath(folder, HistoryFileName);
}

// The file's bytes; false when it is missing or no plain file (a link is not followed).
bool ReadPlainFile(const std::string &path, std::string &text)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok)
        text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok) {
        if (done == text.size())
            text.resize(done + 65536);
        const ssize_t n = ::read(fd, &text[done], text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    return ok;
}

// The first bytes of a plain file, as many as `head` holds or the file has.
bool ReadHead(const std::string &path, std::string &head)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const ssize_t n = ::pread(fd, &head[0], head.size(), 0);
    ::close(fd);
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return n > 0;
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * 0x9e3779b97f4a7c15ULL;
    return hash ^ (hash >> 29);
}

// A hash of bytes taken eight at a time on four lanes, fast enough to check the whole log at
// each reading.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t hash = 0x6a09e667f3bcc908ULL)
{
    std::size_t i = 0;
    if (bytes.size() >= 32) {
        std::uint64_t lanes[4] = { hash, hash ^ 1, hash ^ 2, hash ^ 3 };
        for (; i + 32 <= bytes.size(); i += 32)
            for (std::size_t k = 0; k < 4; ++k) {
                std::uint64_t word = 0;
                std::memcpy(&word, bytes.data() + i + 8 * k, 8);
                lanes[k] = Mix(lanes[k], word);
            }
        hash = Mix(Mix(Mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
    }
    const auto mix = [&hash](std::uint64_t word) { hash = Mix(hash, word); };
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        mix(word);
    }
    if (i < bytes.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, bytes.size() - i);
        mix(word ^ (static_cast<std::uint64_t>(bytes.size() - i) << 59));
    }
    return hash;
}

const TFsrs &DefaultModel()
{
    static const TFsrs model;
    return model;
}

} // namespace

namespace {

// Raw room for a block of slots or records; freed with std::free.
void *TakeBlock(std::size_t bytes)
{
    void *memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

std::size_t SlotCountFor(std::size_t count)
{
    // At most four slots of five full: a probe mostly stays within a line of the cache.
    std::size_t size = 16;
    while (4 * size < 5 * count)
        size *= 2;
    return size;
}

} // namespace

template <typename T> TTermMap<T>::TTermMap(const TTermMap &other)
{
    reserve(other.size_);
    for (const value_type &item : other)
        try_emplace(item.first, item.second);
}

template <typename T> TTermMap<T> &TTermMap<T>::operator=(const TTermMap &other)
{
    if (this != &other) {
        TTermMap copy(other);
        Swap(copy);
    }
    return *this;
}

template <typename T> TTermMap<T> &TTermMap<T>::operator=(TTermMap &&other) noexcept
{
    if (this != &other) {
        clear();
        Swap(other);
    }
    return *this;
}

template <typename T> void TTermMap<T>::Swap(TTermMap &other) noexcept
{
    blocks_.swap(other.blocks_);
    live_.swap(other.live_);
    std::swap(used_, other.used_);
    std::swap(capacity_, other.capacity_);
    std::swap(firstShift_, other.firstShift_);
    std::swap(size_, other.size_);
    slots_.swap(other.slots_);
    std::swap(slotCount_, other.slotCount_);
    std::swap(mask_, other.mask_);
}

template <typename T> void TTermMap<T>::clear()
{
    for (std::size_t n = 0; n < used_; ++n)
        if (live_[n])
            RecordAt(n).~value_type();
    blocks_.clear();
    live_.clear();
    used_ = capacity_ = size_ = 0;
    firstShift_ = FirstShift;
    slots_.reset();
    slotCount_ = 0;
    mask_ = 0;
}

template <typename T> void TTermMap<T>::reserve(std::size_t count)
{
    ReserveUnindexed(count);
    if (SlotCountFor(count) > slotCount_)
        Grow(count);
}

template <typename T> void TTermMap<T>::ReserveUnindexed(std::size_t count)
{
    // One block for them all.
    while (blocks_.empty() && (std::size_t(1) << firstShift_) < count)
        ++firstShift_;
}

template <typename T> std::uint32_t TTermMap<T>::HashOf(std::string_view term)
{
    // Kept in the state file: the hash must not change from one run or build to the next.
    std::uint64_t hash = HashBytes(term);
    // Its low bits place the slot: every bit of the hash reaches them.
    hash = (hash ^ (hash >> 33)) * 0xff51afd7ed558ccdULL;
    return static_cast<std::uint32_t>(hash >> 32);
}

template <typename T>
std::size_t TTermMap<T>::SlotOf(std::string_view term, std::uint32_t hash) const
{
    std::size_t at = hash & mask_;
    for (;; at = (at + 1) & mask_) {
        const std::uint64_t slot = slots_[at];
        // The record's bytes, which lie elsewhere, are read only when the hash matches.
        if (slot == EmptySlot
            || ((slot >> 32) == hash && RecordAt(slot & 0xFFFFFFFFu).first == term))
            return at;
    }
}

template <typename T> std::size_t TTermMap<T>::NumberOf(std::string_view term) const
{
    if (size_ == 0)
        return used_;
    const std::uint64_t slot = slots_[SlotOf(term, HashOf(term))];
    return slot == EmptySlot ? used_ : static_cast<std::size_t>(slot & 0xFFFFFFFFu);
}

template <typename T>
void TTermMap<T>::Place(std::uint64_t *slots, std::size_t count, std::uint64_t slot)
{
    const std::size_t mask = count - 1;
    std::size_t at = (slot >> 32) & mask;
    while (slots[at] != EmptySlot)
        at = (at + 1) & mask;
    slots[at] = slot;
}

template <typename T> void TTermMap<T>::Grow(std::size_t count)
{
    const std::size_t size = SlotCountFor(count);
    std::unique_ptr<std::uint64_t[], TFreeBlock> slots(
        static_cast<std::uint64_t *>(TakeBlock(size * sizeof(std::uint64_t))));
    std::fill(slots.get(), slots.get() + size, EmptySlot);
    // The hash kept in each slot places it anew without reading its term.
    for (std::size_t at = 0; at < slotCount_; ++at)
        if (slots_[at] != EmptySlot)
            Place(slots.get(), size, slots_[at]);
    slots_.swap(slots);
    slotCount_ = size;
    mask_ = size - 1;
}

template <typename T>
std::vector<std::uint64_t> TTermMap<T>::MakeSlots(const std::vector<std::uint32_t> &hashes)
{
    std::vector<std::uint64_t> slots(SlotCountFor(hashes.size()), EmptySlot);
    for (std::size_t n = 0; n < hashes.size(); ++n)
        Place(slots.data(), slots.size(), (static_cast<std::uint64_t>(hashes[n]) << 32) | n);
    return slots;
}

template <typename T> std::uint64_t *TTermMap<T>::SlotsToFill(std::size_t count)
{
    slots_.reset();
    slotCount_ = mask_ = 0;
    if (size_ != used_ || count != SlotCountFor(used_))
        return nullptr;
    slots_.reset(static_cast<std::uint64_t *>(TakeBlock(count * sizeof(std::uint64_t))));
    slotCount_ = count;
    mask_ = count - 1;
    return slots_.get();
}

template <typename T> bool TTermMap<T>::TakeSlots()
{
    // As many slots as records, each naming one; the terms are not hashed again, the file being
    // this program's own. Without a branch per slot: a part of them are empty, at random.
    std::size_t found = 0;
    bool outside = false;
    for (std::size_t at = 0; at < slotCount_; ++at) {
        const std::uint64_t slot = slots_[at];
        const bool full = slot != EmptySlot;
        found += full;
        outside |= full & ((slot & 0xFFFFFFFFu) >= used_);
    }
    if (slotCount_ != 0 && found == used_ && !outside)
        return true;
    slots_.reset();
    slotCount_ = mask_ = 0;
    return false;
}

template <typename T> typename TTermMap<T>::TRoom &TTermMap<T>::NextRoom()
{
    if (used_ == capacity_) {
        const std::size_t count = std::size_t(1) << (firstShift_ + blocks_.size());
        blocks_.emplace_back(static_cast<TRoom *>(TakeBlock(count * sizeof(TRoom))));
        capacity_ = ((std::size_t(1) << blocks_.size()) - 1) << firstShift_;
    }
    return RoomAt(used_);
}

template <typename T>
typename TTermMap<T>::value_type &TTermMap<T>::AddUnindexed(std::string_view term, const T &value)
{
    auto *record = new (NextRoom().Bytes) value_type(
        std::piecewise_construct, std::forward_as_tuple(term), std::forward_as_tuple(value));
    live_.push_back(true);
    ++used_;
    ++size_;
    return *record;
}

template <typename T> const T &TTermMap<T>::at(std::string_view term) const
{
    const std::size_t number = NumberOf(term);
    if (number == used_)
        throw std::out_of_range("TTermMap::at");
    return RecordAt(number).second;
}

template <typename T> T &TTermMap<T>::at(std::string_view term)
{
    return const_cast<T &>(static_cast<const TTermMap &>(*this).at(term));
}

template <typename T>
std::pair<typename TTermMap<T>::iterator, bool> TTermMap<T>::try_emplace(
    std::string_view term, const T &value)
{
    if (5 * (size_ + 1) > 4 * slotCount_)
        Grow(size_ + 1);
    const std::uint32_t hash = HashOf(term);
    const std::size_t at = SlotOf(term, hash);
    if (slots_[at] != EmptySlot)
        return { iterator(this, static_cast<std::size_t>(slots_[at] & 0xFFFFFFFFu)), false };
    const std::size_t number = used_;
    AddUnindexed(term, value);
    slots_[at] = (static_cast<std::uint64_t>(hash) << 32) | number;
    return { iterator(this, number), true };
}

template <typename T> std::size_t TTermMap<T>::erase(std::string_view term)
{
    if (size_ == 0)
        return 0;
    std::size_t hole = SlotOf(term, HashOf(term));
    if (slots_[hole] == EmptySlot)
        return 0;
    const auto number = static_cast<std::size_t>(slots_[hole] & 0xFFFFFFFFu);
    RecordAt(number).~value_type();
    live_[number] = false;
    --size_;
    // Linear probing without tombstones: the slots after the hole that may fill it move back.
    for (std::size_t next = (hole + 1) & mask_; slots_[next] != EmptySlot;
         next = (next + 1) & mask_) {
        const std::size_t home = (slots_[next] >> 32) & mask_;
        if (((next - home) & mask_) >= ((next - hole) & mask_)) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = EmptySlot;
    return 1;
}

template class TTermMap<TEntryHistory>;
template class TTermMap<TReviewState>;
template class TTermMap<std::int32_t>;

const TEntryHistory *TDictHistory::Find(const std::string &term) const
{
    const auto it = Entries.find(term);
    return it == Entries.end() ? nullptr : &it->second;
}

const TReviewState *TDictHistory::FindReview(const std::string &term) const
{
    const auto it = Reviews.find(term);
    return it == Reviews.end() ? nullptr : &it->second;
}

double TDictHistory::ShareRight(const std::string &term) const
{
    const TEntryHistory *h = Find(term);
    if (!h || h->Asked <= 0)
        return 0.0;
    return static_cast<double>(h->RightFirst) / h->Asked;
}

void TDictHistory::RecordAnswer(const std::string &term, bool rightFirst, std::int64_t when)
{
    // A term recorded for the first time gets its entry here, with both counts at zero.
    TEntryHistory &h = Entries[term];
    ++h.Asked;
    if (rightFirst)
        ++h.RightFirst;
    h.LastAsked = when;
}

std::int64_t DueDayAfter(const std::string &term, std::int64_t day, const TMemoryState &memory,
    const TFsrs &fsrs, const TReviewSettings &settings)
{
    const std::int32_t interval
        = fsrs.Interval(memory.Stability, settings.DesiredRetention, settings.MaximumInterval);
    const std::string dayText = std::to_string(day);
    const std::uint64_t hash = HashBytes(dayText, HashBytes(term));
    const double unit = static_cast<double>(hash >> 11) / 9007199254740992.0; // 2^53
    return day + TFsrs::Fuzz(interval, std::max(settings.MaximumInterval, 1), unit);
}

void TDictHistory::Record(
    const TAnswerRecord &answer, const TFsrs &fsrs, const TReviewSettings &settings)
{
    RecordOn(LocalDay(answer.When), answer, fsrs, settings);
}

void TDictHistory::RecordOn(std::int64_t day, const TAnswerRecord &answer, const TFsrs &fsrs,
    const TReviewSettings &settings)
{
    RecordAnswer(answer.Term, answer.RightFirst, answer.When);
    if (!UnderReview() || (answer.When < ReviewSince && !answer.Imported))
        return;
    TReviewState &r = Reviews[answer.Term];
    if (r.IsNew()) {
        r.Memory = fsrs.First(answer.Grade);
        r.FirstDay = day;
    } else {
        if (day >= r.DueDay) {
            ++DueReviews;
            if (answer.Grade != TGrade::Again)
                ++DueReviewsRecalled;
        }
        if (answer.Grade == TGrade::Again)
            ++r.Lapses;
        r.Memory = fsrs.Next(r.Memory, day - r.LastDay, answer.Grade);
    }
    ++r.Reps;
    r.LastDay = day;
    r.LastGrade = answer.Grade;
    r.DueDay = DueDayAfter(answer.Term, day, r.Memory, fsrs, settings);
}

void TDictHistory::RecordTest(const TTestScore &score)
{
    Tests.push_back(score);
    // The oldest tests go first: with 101 in the list, one is erased from the front.
    if (Tests.size() > KeptTestCount)
        Tests.erase(Tests.begin(), Tests.end() - KeptTestCount);
}

namespace {

template <typename T> void MoveKey(TTermMap<T> &map, const std::string &from, const std::string &to)
{
    const auto it = map.find(from);
    if (it == map.end())
        return;
    map[to] = it->second;
    map.erase(from);
}

} // namespace

void TDictHistory::Rename(const std::string &from, const std::string &to)
{
    if (from == to)
        return;
    MoveKey(Entries, from, to);
    MoveKey(Reviews, from, to);
}

void TDictHistory::Forget(const std::string &term)
{
    Entries.erase(term);
    Reviews.erase(term);
}

std::string HistoryLogHeader() { return std::string(HeaderV2) + "\n"; }

std::string AnswerLine(const TAnswerRecord &answer)
{
    return std::string(answer.Imported ? "R " : "A ") + DateTimeText(answer.When) + " "
        + GradeName(answer.Grade) + " " + std::to_string(answer.Tries) + " "
        + (answer.RightFirst ? "1 " : "0 ") + TermToLog(answer.Term) + "\n";
}

std::string TestLine(const TTestScore &score)
{
    return "T " + DateTimeText(score.When) + " " + std::to_string(score.Right) + " "
        + std::to_string(score.Asked) + "\n";
}

std::string ReviewStartLine(std::int64_t when) { return "S " + DateTimeText(when) + "\n"; }

std::string RenameLine(const std::string &from, const std::string &to)
{
    return "N " + TermToLog(from) + "\t" + TermToLog(to) + "\n";
}

std::string ForgetLine(const std::string &term) { return "D " + TermToLog(term) + "\n"; }

std::string SeedLine(const std::string &term, std::int64_t when, const TMemoryState &memory)
{
    // Fixed notation whatever the locale, as from_chars reads it back.
    const auto number = [](double value) {
        char text[64];
        const auto done
            = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
        return std::string(text, done.ptr);
    };
    return "M " + DateTimeText(when) + " " + number(memory.Stability) + " "
        + number(memory.Difficulty) + " " + TermToLog(term) + "\n";
}

bool IsHistoryLog(std::string_view text)
{
    const std::string_view header = HeaderV2;
    return text.substr(0, header.size()) == header
        && (text.size() == header.size() || text[header.size()] == '\n'
            || text[header.size()] == '\r');
}

std::string EncodeHistory(const TDictHistory &history)
{
    // The counts of each entry and the scores; the reviews themselves live only in a log.
    std::string out = HistoryLogHeader();
    if (history.UnderReview())
        out += ReviewStartLine(history.ReviewSince);
    for (const auto &[term, h] : history.Entries)
        out += "E " + std::to_string(h.Asked) + " " + std::to_string(h.RightFirst) + " "
            + DateTimeText(h.LastAsked) + " " + TermToLog(term) + "\n";
    for (const TTestScore &t : history.Tests)
        out += TestLine(t);
    return out;
}

TDictHistory DecodeHistory(std::string_view text, const TReviewSettings &settings)
{
    TDictHistory history;
    ApplyLines(history, text, IsHistoryLog(text), DefaultModel(), settings);
    return history;
}

TDictHistory LoadHistory(const std::string &folder, const TReviewSettings &settings)
{
    std::string text;
    if (!ReadPlainFile(FilePath(folder), text))
        return {};
    return DecodeHistory(text, settings);
}

void SaveHistory(const std::string &folder, const TDictHistory &history)
{
    const std::string path = FilePath(folder);
    const std::string text = EncodeHistory(history);
    if (const int error = ReplaceFile(
            path, [&text](int fd) { return WriteAllBytes(fd, text.data(), text.size()); }))
        throw TIOError("Unable to write to " + path + ": " + std::strerror(error));
}

bool HasOlderHistoryFile(const std::string &folder)
{
    std::string head(64, '\0');
    return ReadHead(FilePath(folder), head) && !IsHistoryLog(head);
}

void CopyHistory(const std::string &fromFolder, const std::string &toFolder)
{
    const std::optional<std::string> found = FindFileNoCase(fromFolder, HistoryFileName);
    if (found)
        CopyFileReplacing(*found, FilePath(toFolder));
}

namespace {

// The figures that need no entry: the tests' scores and the retention.
TDictStatistics TestStatistics(
    const TDictHistory &history, std::int32_t entryCount, const TReviewSettings &settings)
{
    TDictStatistics stats;
    stats.Entries = entryCount;
    stats.UnderReview = history.UnderReview();
    if (stats.UnderReview)
        stats.DuePerDay.assign(TDictStatistics::DueDays + 1, 0);
    stats.NewEntries = entryCount;
    stats.DesiredRetention = settings.DesiredRetention;
    if (history.DueReviews > 0)
        stats.MeasuredRetention
            = static_cast<double>(history.DueReviewsRecalled) / history.DueReviews;
    const std::size_t n = history.Tests.size();
    for (std::size_t i = n - std::min(n, TDictStatistics::RecentTestCount); i < n; ++i) {
        ++stats.RecentTests;
        stats.RecentRight += history.Tests[i].Right;
        stats.RecentAsked += history.Tests[i].Asked;
    }
    for (std::size_t i = n - std::min(n, TDictStatistics::PlottedTestCount); i < n; ++i) {
        const TTestScore &t = history.Tests[i];
        stats.Scores.push_back(t.Asked > 0 ? 100.0 * t.Right / t.Asked : 0.0);
    }
    return stats;
}

} // namespace

TDictStatistics ComputeStatistics(const TDictHistory &history, std::int32_t entryCount,
    const std::function<bool(const std::string &term)> &inList, std::int64_t today,
    const TReviewSettings &settings)
{
    TDictStatistics stats = TestStatistics(history, entryCount, settings);
    for (const auto &[term, h] : history.Entries)
        if (h.Asked > 0 && inList(term))
            ++stats.EntriesAsked;
    std::int32_t reviewed = 0;
    for (const auto &[term, r] : history.Reviews) {
        if (!stats.UnderReview || r.IsNew() || !inList(term))
            continue;
        ++reviewed;
        if (r.IsRelearning())
            ++stats.Lapsed;
        else
            ++stats.InReview;
        const std::int64_t offset = std::max<std::int64_t>(r.DueDay - today, 0);
        if (offset <= static_cast<std::int64_t>(TDictStatistics::DueDays))
            ++stats.DuePerDay[static_cast<std::size_t>(offset)];
    }
    stats.NewEntries = entryCount - reviewed;
    return stats;
}

TDictStatistics ComputeStatistics(
    const TDictHistory &history, const std::vector<std::string> &terms)
{
    std::vector<std::string> sorted = terms;
    std::sort(sorted.begin(), sorted.end());
    return ComputeStatistics(
        history, static_cast<std::int32_t>(terms.size()),
        [&sorted](const std::string &term) {
            return std::binary_search(sorted.begin(), sorted.end(), term);
        },
        Today(), TReviewSettings {});
}

TListHistory MapHistoryToList(const TTermList &terms, const TDictHistory &history)
{
    TListHistory list;
    const auto count = static_cast<std::size_t>(std::max(terms.CountTerms(), 0));
    list.Entries.reserve(count);
    list.Reviews.reserve(count);
    const auto find = [](const auto &map, std::string_view term) {
        const auto it = map.find(term);
        return it == map.end() ? nullptr : &it->second;
    };
    terms.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        list.Entries.push_back(find(history.Entries, e.Term.View()));
        list.Reviews.push_back(find(history.Reviews, e.Term.View()));
    });
    return list;
}

TDictStatistics ComputeListStatistics(const TDictHistory &history, const TListHistory &list,
    std::int64_t today, const TReviewSettings &settings)
{
    TDictStatistics stats
        = TestStatistics(history, static_cast<std::int32_t>(list.Entries.size()), settings);
    for (const TEntryHistory *h : list.Entries)
        if (h && h->Asked > 0)
            ++stats.EntriesAsked;
    if (!stats.UnderReview)
        return stats;
    for (const TReviewState *r : list.Reviews) {
        if (!r || r->IsNew())
            continue;
        --stats.NewEntries;
        if (r->IsRelearning())
            ++stats.Lapsed;
        else
            ++stats.InReview;
        const std::int64_t offset = std::max<std::int64_t>(r->DueDay - today, 0);
        if (offset <= static_cast<std::int64_t>(TDictStatistics::DueDays))
            ++stats.DuePerDay[static_cast<std::size_t>(offset)];
    }
    return stats;
}

TDictStatistics ComputeListStatistics(const TTermList &terms, const TDictHistory &history,
    std::int64_t today, const TReviewSettings &settings)
{
    return ComputeListStatistics(history, MapHistoryToList(terms, history), today, settings);
}

THistoryLog::TStamp THistoryLog::StampOf(const std::string &path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    TStamp s;
    s.Device = static_cast<std::int64_t>(st.st_dev);
    s.Inode = static_cast<std::int64_t>(st.st_ino);
    s.Size = static_cast<std::int64_t>(st.st_size);
    s.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

namespace {

// 3: seed lines count (a state of before may have passed over them). 5: each table of records
// is kept with them.
const char StateMagic[] = "Vocabrix history state 5\n";
// Replaying more of the log than this at a reading writes the state anew.
constexpr std::size_t StateAfterBytes = 1 << 20;
// The log's bytes just before the covered end, hashed at each reading.
constexpr std::uint64_t TailCheckBytes = 4096;

// The log file as last seen with the covered part the state was made from: its device, inode,
// size, modification and change times, and the real time before it was read (ns).
using TStateMark = std::array<std::int64_t, 6>;

std::int64_t RealNowNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// True when any later change of the file must have given it another change time: it was read
// after the tick of its last change had passed. A file system that keeps whole seconds gets two.
bool MarkSettled(const TStateMark &mark)
{
    const std::int64_t changed = mark[4];
    const std::int64_t tick = changed % 1000000000 == 0 ? 2000000000 : 50000000;
    return changed >= 0 && changed + tick < mark[5];
}

// Everything the replay depends on besides the lines: the settings, the text conversion of
// the terms, the time zone's days, the hash that places the terms in the tables kept, and the
// part of the log the state covers.
std::string StateKey(const TReviewSettings &settings, std::uint64_t covered, std::uint64_t check,
    std::uint64_t tailCheck)
{
    std::string key = std::to_string(covered) + " " + std::to_string(check) + " "
        + std::to_string(tailCheck) + " " + std::to_string(settings.DesiredRetention) + " "
        + std::to_string(settings.MaximumInterval) + " "
        + std::to_string(static_cast<int>(DictTextEncoding())) + " "
        + std::to_string(CurrentCodePage());
    for (std::int64_t when : { 1767225600LL, 1782864000LL, 1798761600LL, 1814400000LL })
        key += " " + DateTimeText(when);
    return key + " " + std::to_string(TTermMap<TEntryHistory>::HashOf("Vocabrix"));
}

// The list's terms in order, hashed: the list the state's places belong to.
std::uint64_t ListTermsHash(const TTermList &terms)
{
    std::uint64_t hash = HashBytes({});
    std::uint64_t count = 0;
    terms.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        hash = Mix(hash, HashBytes(e.Term.View()));
        ++count;
    });
    return Mix(hash, count);
}

class TStateWriter {
public:
    template <typename T> void Put(const T &value)
    {
        out.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    void PutText(const std::string &text)
    {
        Put(static_cast<std::uint32_t>(text.size()));
        out += text;
    }
    std::string out;
};

// Reads the state file through a window of a fixed size, so that a reading holds the records
// and not also the file's bytes; a file cut short by another program is a state that does not
// read, where a mapped one would end this program.
class TStateReader {
public:
    TStateReader(int fd, std::uint64_t size)
        : fd_(fd)
        , size_(size)
    {
    }
    std::uint64_t Size() const { return size_; }
    template <typename T> bool Take(T &value) { return TakeBytes(&value, sizeof value); }
    // `text` holds until the next Take.
    bool TakeText(std::string_view &text)
    {
        std::uint32_t size = 0;
        if (!Take(size) || !Hold(size))
            return false;
        text = std::string_view(window_.get() + at_, size);
        at_ += size;
        return true;
    }
    bool TakeBytes(void *to, std::size_t size)
    {
        auto *out = static_cast<char *>(to);
        const std::size_t held = std::min(size, held_ - at_);
        if (held > 0) {
            std::memcpy(out, window_.get() + at_, held);
            at_ += held;
        }
        if (held == size)
            return true;
        if (size - held <= WindowBytes / 2) {
            if (!Hold(size - held))
                return false;
            std::memcpy(out + held, window_.get() + at_, size - held);
            at_ += size - held;
            return true;
        }
        // A large part, such as a table, goes straight where it belongs.
        return ReadAt(out + held, size - held);
    }
    bool AtEnd() const { return at_ == held_ && offset_ == size_; }

private:
    static constexpr std::size_t WindowBytes = 1 << 18;

    bool ReadAt(char *to, std::size_t size)
    {
        if (size > size_ - offset_)
            return false;
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pread(fd_, to + done, size - done, static_cast<off_t>(offset_));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
            offset_ += static_cast<std::uint64_t>(n);
        }
        return true;
    }
    // At least `size` bytes in the window after at_.
    bool Hold(std::size_t size)
    {
        if (held_ - at_ >= size)
            return true;
        if (size > WindowBytes || size - (held_ - at_) > size_ - offset_)
            return false;
        if (!window_)
            window_.reset(new char[WindowBytes]);
        std::memmove(window_.get(), window_.get() + at_, held_ - at_);
        held_ -= at_;
        at_ = 0;
        const auto more = static_cast<std::size_t>(
            std::min<std::uint64_t>(WindowBytes - held_, size_ - offset_));
        if (!ReadAt(window_.get() + held_, more))
            return false;
        held_ += more;
        return true;
    }

    int fd_;
    std::uint64_t size_;
    std::uint64_t offset_ = 0; // of the file, read up to here
    std::unique_ptr<char[]> window_;
    std::size_t at_ = 0, held_ = 0;
};

// The state: its mark, its key, the history, and for each place of the list the number of its
// entry's records (-1: none).
std::string EncodeState(
    const TTermList &terms, const TDictHistory &h, const TStateMark &mark, const std::string &key)
{
    TStateWriter w;
    w.out = StateMagic;
    w.Put(mark);
    w.PutText(key);
    w.Put(h.ReviewSince);
    w.Put(h.DueReviews);
    w.Put(h.DueReviewsRecalled);
    w.Put(static_cast<std::uint32_t>(h.Tests.size()));
    for (const TTestScore &t : h.Tests)
        w.Put(t);
    // In the open list's order, the rest after: read back in that order, the records lie in
    // memory as the walks over the list visit them.
    const auto putMap = [&w, &terms](const auto &map, std::vector<std::int32_t> &places) {
        w.Put(static_cast<std::uint32_t>(map.size()));
        // Each record's number in the file, by its number in the map; -1 while not written.
        std::vector<std::int32_t> numbers(map.end().Number(), -1);
        std::vector<std::uint32_t> hashes;
        hashes.reserve(map.size());
        std::int32_t written = 0;
        const auto put = [&](const auto &it) {
            std::int32_t &number = numbers[it.Number()];
            if (number < 0) {
                number = written++;
                w.PutText(it->first);
                w.Put(it->second);
                hashes.push_back(map.HashOf(it->first));
            }
            return number;
        };
        terms.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
            const auto it = map.find(e.Term.View());
            places.push_back(it == map.end() ? -1 : put(it));
        });
        if (static_cast<std::size_t>(written) != map.size())
            for (auto it = map.begin(); it != map.end(); ++it)
                put(it);
        // The table by the numbers in the file, read back as it is.
        const std::vector<std::uint64_t> slots = map.MakeSlots(hashes);
        w.Put(static_cast<std::uint32_t>(slots.size()));
        w.out.append(reinterpret_cast<const char *>(slots.data()), slots.size() * sizeof slots[0]);
    };
    std::vector<std::int32_t> entryPlaces, reviewPlaces;
    putMap(h.Entries, entryPlaces);
    putMap(h.Reviews, reviewPlaces);
    w.Put(ListTermsHash(terms));
    w.Put(static_cast<std::uint32_t>(entryPlaces.size()));
    for (std::size_t i = 0; i < entryPlaces.size(); ++i) {
        w.Put(entryPlaces[i]);
        w.Put(reviewPlaces[i]);
    }
    return w.out;
}

// What a state file holds; false when the bytes are no whole state.
struct TDecodedState {
    TStateMark Mark {};
    std::string Key;
    TDictHistory History;
    std::uint64_t ListHash = 0;
    TListHistory List; // points into History
};

bool DecodeState(TStateReader &r, TDecodedState &s)
{
    char magic[sizeof StateMagic - 1];
    if (!r.TakeBytes(magic, sizeof magic) || std::memcmp(magic, StateMagic, sizeof magic) != 0)
        return false;
    const std::uint64_t size = r.Size();
    TDictHistory &h = s.History;
    std::string_view text;
    std::uint32_t count = 0;
    if (!r.Take(s.Mark) || !r.TakeText(text) || !r.Take(h.ReviewSince) || !r.Take(h.DueReviews)
        || !r.Take(h.DueReviewsRecalled) || !r.Take(count) || count > size / sizeof(TTestScore))
        return false;
    s.Key.assign(text);
    h.Tests.resize(count);
    for (TTestScore &t : h.Tests)
        if (!r.Take(t))
            return false;
    const auto takeMap = [&](auto &map, auto &records) {
        using TValue = typename std::decay_t<decltype(map)>::mapped_type;
        if (!r.Take(count) || count > size / (sizeof(std::uint32_t) + sizeof(TValue)))
            return false;
        records.reserve(count);
        map.ReserveUnindexed(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            TValue value;
            if (!r.TakeText(text) || !r.Take(value))
                return false;
            records.push_back(&map.AddUnindexed(text, value).second);
        }
        std::uint64_t *slots = nullptr;
        return r.Take(count) && count <= size / sizeof *slots
            && (slots = map.SlotsToFill(count)) != nullptr
            && r.TakeBytes(slots, count * sizeof *slots) && map.TakeSlots();
    };
    std::vector<const TEntryHistory *> entries;
    std::vector<const TReviewState *> reviews;
    if (!takeMap(h.Entries, entries) || !takeMap(h.Reviews, reviews) || !r.Take(s.ListHash)
        || !r.Take(count) || count > size / (2 * sizeof(std::int32_t)))
        return false;
    s.List.Entries.resize(count);
    s.List.Reviews.resize(count);
    const auto place = [&r](const auto &records, auto &at) {
        std::int32_t number = 0;
        if (!r.Take(number) || number < -1 || number >= static_cast<std::int64_t>(records.size()))
            return false;
        at = number < 0 ? nullptr : records[static_cast<std::size_t>(number)];
        return true;
    };
    for (std::uint32_t i = 0; i < count; ++i)
        if (!place(entries, s.List.Entries[i]) || !place(reviews, s.List.Reviews[i]))
            return false;
    return r.AtEnd();
}

// The bytes [from, from + size) of a file.
bool ReadRange(int fd, std::uint64_t from, std::size_t size, std::string &out)
{
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, &out[done], size - done, static_cast<off_t>(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::size_t CheckPiece = 1 << 20;

// The hash of the log's first bytes, taken a piece at a time: of bytes in memory...
std::uint64_t CheckOfBytes(std::string_view bytes)
{
    std::uint64_t hash = HashBytes({});
    for (std::size_t at = 0; at < bytes.size(); at += CheckPiece)
        hash = Mix(hash, HashBytes(bytes.substr(at, CheckPiece)));
    return hash;
}

// ... and of the first `covered` bytes of the file.
std::uint64_t CheckOf(int fd, std::uint64_t covered)
{
    std::string bytes;
    std::uint64_t hash = HashBytes({});
    for (std::uint64_t at = 0; at < covered; at += CheckPiece) {
        const auto size
            = static_cast<std::size_t>(std::min<std::uint64_t>(CheckPiece, covered - at));
        if (!ReadRange(fd, at, size, bytes))
            return 0;
        hash = Mix(hash, HashBytes(bytes));
    }
    return hash;
}

std::uint64_t TailCheckOf(int fd, std::uint64_t covered)
{
    const std::uint64_t from = covered - std::min(covered, TailCheckBytes);
    std::string bytes;
    return ReadRange(fd, from, static_cast<std::size_t>(covered - from), bytes) ? HashBytes(bytes)
                                                                                : 0;
}

struct TFileCloser {
    int Fd;
    ~TFileCloser()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// Lines that take entries out of the history, after which the state's places do not hold.
bool RemovesEntries(std::string_view lines)
{
    for (const char kind : { 'N', 'D' }) {
        const char marker[] = { '\n', kind, ' ', 0 };
        if ((lines.size() >= 2 && lines[0] == kind && lines[1] == ' ')
            || lines.find(marker) != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

bool THistoryLog::LoadWithState(const std::string &folder, const std::string &path,
    const TReviewSettings &settings, const TStamp &stamp, std::int64_t readAt)
{
    const std::string statePath = JoinPath(folder, HistoryStateFileName);
    TDecodedState s;
    {
        const TFileCloser in { ::open(
            statePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK) };
        struct stat st { };
        if (in.Fd < 0 || ::fstat(in.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
            return false;
        TStateReader reader(in.Fd, static_cast<std::uint64_t>(st.st_size));
        if (!DecodeState(reader, s))
            return false;
    }
    const TFileCloser log { ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK) };
    if (log.Fd < 0)
        return false;
    // The log must still begin with the part the state was made from. When the file is as it
    // was when that was last proven, and could not have changed unseen since, its hash is taken
    // as proven; otherwise it is taken again.
    const TStateMark now { stamp.Device, stamp.Inode, stamp.Size, stamp.ModifiedNs, stamp.ChangedNs,
        readAt };
    const bool unchanged
        = MarkSettled(s.Mark) && std::equal(now.begin(), now.begin() + 5, s.Mark.begin());
    char *end = nullptr;
    const std::uint64_t covered = std::strtoull(s.Key.c_str(), &end, 10);
    const std::uint64_t recorded = std::strtoull(end, nullptr, 10);
    if (covered == 0 || static_cast<std::int64_t>(covered) > stamp.Size)
        return false;
    const std::uint64_t check = unchanged ? recorded : CheckOf(log.Fd, covered);
    if (s.Key != StateKey(settings, covered, check, TailCheckOf(log.Fd, covered)))
        return false;
    if (!unchanged && writeState_ && MarkSettled(now) && StampOf(path) == stamp) {
        // Proven at this look of the file: the next reading need not hash it again.
        const int out = ::open(statePath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (out >= 0) {
            const bool written = ::pwrite(out, now.data(), sizeof now, sizeof StateMagic - 1)
                == static_cast<ssize_t>(sizeof now);
            ::close(out);
            if (!written)
                ::unlink(statePath.c_str());
        }
    }
    std::string tail;
    if (!ReadRange(log.Fd, covered,
            static_cast<std::size_t>(stamp.Size - static_cast<std::int64_t>(covered)), tail))
        return false;
    const std::size_t entries = s.History.Entries.size(), reviews = s.History.Reviews.size();
    ApplyLines(s.History, tail, true, DefaultModel(), settings);
    history_ = std::move(s.History);
    stateListReady_ = history_.Entries.size() == entries && history_.Reviews.size() == reviews
        && !RemovesEntries(tail);
    stateListHash_ = s.ListHash;
    stateList_ = std::move(s.List);
    const std::size_t whole = tail.rfind('\n');
    if (tail.size() > StateAfterBytes && whole != std::string::npos) {
        const std::uint64_t longer = covered + whole + 1;
        const std::uint64_t longerCheck = CheckOf(log.Fd, longer);
        const std::uint64_t longerTail = TailCheckOf(log.Fd, longer);
        // Only while the bytes hashed are surely those replayed.
        if (MarkSettled(now) && StampOf(path) == stamp)
            SaveState(folder, settings, stamp, readAt, longer, longerCheck, longerTail);
    }
    return true;
}

void THistoryLog::SaveState(const std::string &folder, const TReviewSettings &settings,
    const TStamp &stamp, std::int64_t readAt, std::uint64_t covered, std::uint64_t check,
    std::uint64_t tailCheck)
{
    if (!writeState_ || !history_.UnderReview())
        return;
    const TStateMark mark { stamp.Device, stamp.Inode, stamp.Size, stamp.ModifiedNs,
        stamp.ChangedNs, readAt };
    const std::string text
        = EncodeState(terms_, history_, mark, StateKey(settings, covered, check, tailCheck));
    // The state only saves time: when it cannot be written the log is read whole next time.
    ReplaceFile(JoinPath(folder, HistoryStateFileName),
        [&text](int out) { return WriteAllBytes(out, text.data(), text.size()); });
}

const TDictHistory &THistoryLog::Get(const std::string &folder, const TReviewSettings &settings)
{
    const std::string path = FilePath(folder);
    const std::int64_t readAt = RealNowNs();
    const TStamp stamp = StampOf(path);
    // The terms are held as the record file's bytes: a switch of its encoding reads them anew.
    const std::pair<int, int> encoding { static_cast<int>(DictTextEncoding()), CurrentCodePage() };
    if (loaded_ && folder == folder_ && stamp == stamp_ && settings == settings_
        && encoding == encoding_)
        return history_;
    encoding_ = encoding;
    stateListReady_ = false;
    stateList_ = TListHistory();
    std::string text;
    if (stamp.Size < 0) {
        history_ = TDictHistory();
    } else if (!LoadWithState(folder, path, settings, stamp, readAt)) {
        stateListReady_ = false;
        history_ = ReadPlainFile(path, text) ? DecodeHistory(text, settings) : TDictHistory();
        const std::size_t whole = text.rfind('\n');
        if (IsHistoryLog(text) && whole != std::string::npos && text.size() > StateAfterBytes
            && static_cast<std::int64_t>(text.size()) == stamp.Size) {
            const std::string_view covered = std::string_view(text).substr(0, whole + 1);
            SaveState(folder, settings, stamp, readAt, covered.size(), CheckOfBytes(covered),
                HashBytes(covered.substr(
                    covered.size() - std::min<std::size_t>(covered.size(), TailCheckBytes))));
        }
    }
    listValid_ = false;
    folder_ = folder;
    settings_ = settings;
    stamp_ = stamp;
    loaded_ = true;
    return history_;
}

const TListHistory &THistoryLog::List(const std::string &folder, const TReviewSettings &settings)
{
    const TDictHistory &history = Get(folder, settings);
    if (listValid_ && listVersion_ == terms_.TermSetVersion())
        return list_;
    // The places the state file kept, while the list is the one it kept them for.
    if (stateListReady_ && ListTermsHash(terms_) == stateListHash_)
        list_ = std::move(stateList_);
    else
        list_ = MapHistoryToList(terms_, history);
    stateListReady_ = false;
    stateList_ = TListHistory();
    listVersion_ = terms_.TermSetVersion();
    listValid_ = true;
    return list_;
}

bool THistoryLog::HasFile(const std::string &folder) const
{
    return StampOf(FilePath(folder)).Size >= 0;
}

void THistoryLog::Append(
    const std::string &folder, const TReviewSettings &settings, const std::string &lines)
{
    const std::string path = FilePath(folder);
    stateListReady_ = false;
    // What is held stays true by applying the lines; else the next Get reads the file again.
    bool current = loaded_ && folder == folder_ && settings == settings_ && StampOf(path) == stamp_
        && encoding_
            == std::pair<int, int>(static_cast<int>(DictTextEncoding()), CurrentCodePage());
    // A file of the older form is written once as a log, then appended to.
    if (HasOlderHistoryFile(folder)) {
        SaveHistory(folder, LoadHistory(folder, settings));
        current = false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw TIOError("Unable to write to " + path + ": " + std::strerror(errno));
    struct TCloser {
        int fd;
        ~TCloser() { ::close(fd); }
    } closer { fd };
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        throw TIOError("Unable to write to " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw TIOError("Unable to write to " + path + ": it is not a plain file");
    std::string out;
    if (st.st_size == 0) {
        out = HistoryLogHeader();
    } else {
        // A line cut off by a crash is dropped, so that the next one does not run into it.
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') {
            off_t keep = st.st_size;
            char buffer[4096];
            bool found = false;
            while (keep > 0 && !found) {
                const off_t from = std::max<off_t>(keep - static_cast<off_t>(sizeof buffer), 0);
                const ssize_t n = ::pread(fd, buffer, static_cast<std::size_t>(keep - from), from);
                if (n <= 0)
                    break;
                for (ssize_t i = n; i > 0 && !found; --i)
                    if (buffer[i - 1] == '\n') {
                        keep = from + i;
                        found = true;
                    }
                if (!found)
                    keep = from;
            }
            if (::ftruncate(fd, keep) != 0)
                throw TIOError("Unable to write to " + path + ": " + std::strerror(errno));
            if (keep == 0)
                out = HistoryLogHeader();
        }
    }
    out += lines;
    int error = WriteAllBytes(fd, out.data(), out.size());
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error != 0)
        throw TIOError("Unable to write to " + path + ": " + std::strerror(error));
    if (st.st_size == 0) {
        // A new file's name must reach the disk too.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    if (current) {
        ApplyLines(history_, lines, true, DefaultModel(), settings_);
        stamp_ = StampOf(path);
    } else {
        loaded_ = false;
    }
}

void THistoryLog::AppendTest(const std::string &folder, const TReviewSettings &settings,
    const std::vector<TAnswerRecord> &answers, const TTestScore &score)
{
    std::string lines;
    lines.reserve(answers.size() * 48 + 64);
    for (const TAnswerRecord &a : answers)
        lines += AnswerLine(a);
    lines += TestLine(score);
    const std::size_t entries = history_.Entries.size(), reviews = history_.Reviews.size();
    Append(folder, settings, lines);
    // What the list points at was changed in place; only entries with their first history now
    // need their places in the list, which one walk finds.
    if (!loaded_ || !listValid_ || listVersion_ != terms_.TermSetVersion()
        || (history_.Entries.size() == entries && history_.Reviews.size() == reviews))
        return;
    TTermMap<std::int32_t> answered;
    answered.reserve(answers.size());
    for (const TAnswerRecord &a : answers)
        answered[a.Term];
    const bool underReview = history_.UnderReview();
    std::size_t position = 0;
    terms_.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        // Only a place without a record can have got one.
        if (position < list_.Entries.size()
            && (!list_.Entries[position] || (underReview && !list_.Reviews[position]))
            && answered.count(e.Term.View()) != 0) {
            const std::string term(e.Term.View());
            list_.Entries[position] = history_.Find(term);
            list_.Reviews[position] = history_.FindReview(term);
        }
        ++position;
    });
}

void THistoryLog::StartReview(
    const std::string &folder, const TReviewSettings &settings, std::int64_t when)
{
    if (!Get(folder, settings).UnderReview())
        Append(folder, settings, ReviewStartLine(when));
}

void THistoryLog::AppendReviews(const std::string &folder, const TReviewSettings &settings,
    std::int64_t first, const std::string &lines)
{
    if (lines.empty())
        return;
    // The start line comes first so that the reviews after it count.
    const std::string start
        = Get(folder, settings).UnderReview() ? std::string() : ReviewStartLine(first - 1);
    Append(folder, settings, start + lines);
}

void THistoryLog::AppendRename(
    const std::string &folder, const std::string &from, const std::string &to)
{
    listValid_ = false;
    if (HasFile(folder))
        Append(folder, settings_, RenameLine(from, to));
}

void THistoryLog::AppendForget(const std::string &folder, const std::string &term)
{
    listValid_ = false;
    if (HasFile(folder))
        Append(folder, settings_, ForgetLine(term));
}
