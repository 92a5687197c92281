#pragma once
#include "core/ExportText.h"
#include "core/ImportPlan.h"
#include "core/ImportText.h"
#include "exchange/AnkiPackage.h"
#include <optional>
#include <string>
#include <vector>

// Import and export of word lists in every format, for the menu commands and the command line.

enum class TListFormat { Delimited, Anki, Kvtml, AnkiPackage };

// Everything an import needs to know; PreviewList fills it from the file, the user may change it.
struct TImportRequest {
    std::string Path;
    TListFormat Format = TListFormat::Delimited;
    TTextFormat Text; // delimited text and Anki
    TColumns Columns;
    TDuplicateRule Duplicates = TDuplicateRule::Skip;
    TAnkiChoice Anki; // Anki packages
};

struct TListPreview {
    TImportRequest Request;
    // Column names: the header's, the kvtml languages', or "Column 1", "Column 2"...
    std::vector<std::string> Headings;
    // The first rows (the header row left out), UTF-8.
    std::vector<std::vector<std::string>> Rows;
    // An Anki package's note types and decks.
    TAnkiContents Anki;
    int KvtmlVersion = 2; // of a kvtml list: 1 (KVocTrain) or 2
};

// kvtml or an Anki package by its extension or its first bytes; otherwise text (Anki when its
// header lines say so).
TListFormat DetectListFormat(const std::string &path);
// Reads the start of the file and suggests how to import it. Throws TAppError for a file that
// cannot be imported (empty, binary, not XML).
TListPreview PreviewList(const std::string &path, std::size_t rows = 20);
// The preview under a changed request (another encoding, delimiter or header choice).
TListPreview PreviewList(const TImportRequest &request, std::size_t rows = 20);

// Imports into the dictionary and saves it once at the end (see RunImport). When the offer
// switches the dictionary to UTF-8, the list is read again from its start.
TImportSummary ImportList(TDictionary &dictionary, const TImportRequest &request,
    const TImportProgress &progress = nullptr, const TUtf8Offer &offerUtf8 = nullptr);

enum class TExportFormat { Csv, Tsv, Kvtml, AnkiPackage };
// "csv", "tsv", "kvtml", "apkg" (any case).
std::optional<TExportFormat> ExportFormatNamed(const std::string &name);
// By the file's extension; CSV when it has none of the known ones.
TExportFormat ExportFormatFor(const std::string &path);
TExportResult ExportList(
    const TDictionary &dictionary, const std::string &path, TExportFormat format);
