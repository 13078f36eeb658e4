#pragma once
// Atomic saving of a file written in pieces.
#include <cstddef>
#include <string>

#include "core/io/read_status.h"

namespace kentra {

// saveFileAtomic (file_io.h) for a file written in pieces, so a large file need not be built in
// memory first. Nothing reaches the target until commit() succeeds; a writer destroyed before that
// removes its temporary file and leaves the target as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once anything has failed; later writes then do nothing.
    bool ok() const { return fd_ >= 0; }
    bool write(const void* data, size_t size);
    // Syncs, renames over the target and syncs the folder.
    ReadStatus commit();

private:
    void abandon();

    std::string path_;
    std::string tmp_;
    int fd_ = -1;
};

} // namespace kentra
