// The zip container of a .xlsx/.xlsm: its parts by name, within the caps of
// `TWorkbookLimits` (entries, each part's uncompressed size, the whole archive's and the
// compression ratio of parts above 1 MiB). A part that claims one size and holds another is
// damaged. The archive's bytes must outlive the reader.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/workbook/Workbook.h"
#include "app/core/workbook/XmlScanner.h"

namespace tessaline::workbook {

class ZipArchive {
  public:
    explicit ZipArchive(const TWorkbookLimits& limits) : FLimits(limits) {}

    // False when the bytes are no zip archive or hold more entries than allowed.
    bool Open(std::string_view bytes);
    bool Has(const std::string& name) const;
    // The part in pieces, within the caps, and its size; an empty reader when the part is
    // missing, cannot be opened or is beyond the caps.
    TPartReader Stream(const std::string& name, uint64_t* size = nullptr);
    // The part's bytes, within the caps.
    bool Read(const std::string& name, std::string& out);

  private:
    struct ZipCloser {
        void operator()(zip_t* z) const { zip_discard(z); }
    };
    bool Allowed(uint64_t size, uint64_t compressed) const;
    // The part opened for reading and its size from its header; null when it is missing,
    // its header gives no sizes, it is beyond the caps or cannot be opened.
    zip_file_t* OpenPart(const std::string& name, uint64_t& size);

    const TWorkbookLimits& FLimits;
    std::unique_ptr<zip_t, ZipCloser> FZip;
    uint64_t FTotal = 0;
};

}  // namespace tessaline::workbook
