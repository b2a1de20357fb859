/*
 * Opens a zip archive over bytes held in memory and hands out its parts, either whole or as a
 * reader that delivers them in pieces. OpenPart finds a part, reads its header sizes and asks
 * Allowed whether they fit the limits. Stream and Read then add each part's size to a running
 * total, which Allowed charges every later part against. Both fail when a part holds more or fewer
 * bytes than its header claims.
 */
#include "app/core/workbook/ZipReader.h"

#include <algorithm>

namespace tessaline::workbook {
namespace {

struct ZipFileCloser {
    // A shared_ptr calls its deleter on a null pointer too (a part that cannot be opened).
    void operator()(zip_file_t* f) const {
        if (f) zip_fclose(f);
    }
};

}  // namespace

bool ZipArchive::Open(std::string_view bytes) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) return false;
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    if (!z) {
        // When opening fails, the zip_t never took ownership of the source, so it is freed here;
        // after success, FZip owns it.
        zip_source_free(src);
        return false;
    }
    FZip.reset(z);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    return n >= 0 && static_cast<uint64_t>(n) <= FLimits.MaxEntries;
}

bool ZipArchive::Has(const std::string& name) const {
    // ZIP_FL_NOCASE matches names regardless of case, so "XL/Workbook.xml" finds
    // "xl/workbook.xml".
    return zip_name_locate(FZip.get(), name.c_str(), ZIP_FL_NOCASE) >= 0;
}

zip_file_t* ZipArchive::OpenPart(const std::string& name, uint64_t& size) {
    const zip_int64_t index = zip_name_locate(FZip.get(), name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FZip.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) return nullptr;
    // Without both sizes, Allowed cannot judge the compression ratio, so the part is refused.
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) return nullptr;
    if (!Allowed(st.size, st.comp_size)) return nullptr;
    size = st.size;
    return zip_fopen_index(FZip.get(), static_cast<zip_uint64_t>(index), 0);
}

TPartReader ZipArchive::Stream(const std::string& name, uint64_t* size) {
    uint64_t bytes = 0;
    std::shared_ptr<zip_file_t> f(OpenPart(name, bytes), ZipFileCloser());
    if (!f) return {};
    FTotal += bytes;
    if (size) *size = bytes;
    // Never more than the header said: a part that lies about its size is damaged.
    return [f, left = bytes](char* out, size_t size) mutable -> long long {
        // Once the claimed size is used up, one more one-byte read probes for extra data: 0 means
        // the part ended as claimed, anything else gives -1.
        if (left == 0) {
            char extra;
            return zip_fread(f.get(), &extra, 1) == 0 ? 0 : -1;
        }
        const zip_int64_t n = zip_fread(f.get(), out, std::min<uint64_t>(size, left));
        // A read of 0 before left reaches 0 means the part is shorter than its header said.
        if (n <= 0) return -1;
        left -= static_cast<uint64_t>(n);
        return n;
    };
}

bool ZipArchive::Read(const std::string& name, std::string& out) {
    uint64_t bytes = 0;
    std::unique_ptr<zip_file_t, ZipFileCloser> f(OpenPart(name, bytes));
    if (!f) return false;
    out.clear();
    out.resize(static_cast<size_t>(bytes));
    uint64_t got = 0;
    while (got < bytes) {
        const zip_int64_t n = zip_fread(f.get(), out.data() + got, bytes - got);
        if (n <= 0) return false;
        got += static_cast<uint64_t>(n);
    }
    char extra;
    if (zip_fread(f.get(), &extra, 1) != 0) return false;  // more than the header said
    FTotal += bytes;
    return true;
}

bool ZipArchive::Allowed(uint64_t size, uint64_t compressed) const {
    if (size > FLimits.MaxPartBytes || FTotal + size > FLimits.MaxTotalBytes) return false;
    // The ratio check starts above 1 MiB, and a compressed size of 0 counts as 1 to avoid dividing
    // by zero. For example, a 100 MiB part stored in 100 KiB gives 1024, which is refused when
    // MaxRatio is below that.
    if (size > (1u << 20) && size / std::max<uint64_t>(compressed, 1) > FLimits.MaxRatio) return false;
    return true;
}

}  // namespace tessaline::workbook
