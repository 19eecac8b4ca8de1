/*
 * Checks a library file without loading it. The file is opened non-blocking, and its ELF header
 * and program headers are read with pread. They must match this build's class, byte order and
 * machine. Every loadable segment must lie within the size fstat reports.
 */
#include "rules/ElfLibraryCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {
// The ELF types of the platform the scanner runs on (ElfW: Elf64_* on x86-64).
using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

#if defined(__x86_64__)
constexpr auto nativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr auto nativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr auto nativeMachine = EM_386;
#elif defined(__arm__)
constexpr auto nativeMachine = EM_ARM;
#else
constexpr auto nativeMachine = EM_NONE;  // unknown here: any machine is let through
#endif

// Pointer size picks the ELF class: 64-bit pointers require ELFCLASS64.
constexpr unsigned char nativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char nativeData = ELFDATA2LSB;
#else
constexpr unsigned char nativeData = ELFDATA2MSB;
#endif

// Loops because pread may return fewer bytes than asked; a return of 0 (the file ends first) or -1
// fails the read.
bool readAt(int fd, void* into, size_t size, off_t offset)
{
    auto* bytes = static_cast<char*>(into);

    while (size > 0) {
        const auto n = ::pread(fd, bytes, size, offset);
        if (n <= 0)
            return false;
        bytes += n;
        size -= (size_t)n;
        offset += n;
    }

    return true;
}

// Inside [0, fileSize) without overflowing.
bool liesInside(uint64_t offset, uint64_t size, uint64_t fileSize)
{
    // Compares size with the room left after offset instead of adding the two, so a huge size
    // cannot wrap around past fileSize.
    return offset <= fileSize && size <= fileSize - offset;
}

bool isCompleteLibrary(int fd)
{
    struct stat info {};
    // Only regular files pass: a FIFO, device or folder under the library's name is rejected.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;

    const auto fileSize = (uint64_t)info.st_size;
    Header header{};

    if (fileSize < sizeof header || !readAt(fd, &header, sizeof header, 0))
        return false;

    // PN_XNUM would put the real header count elsewhere, so it is rejected, and a program header
    // table reaching beyond the file fails too.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != nativeClass ||
        header.e_ident[EI_DATA] != nativeData || header.e_type != ET_DYN ||
        (nativeMachine != EM_NONE && header.e_machine != nativeMachine) ||
        header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum == PN_XNUM ||
        !liesInside(header.e_phoff, (uint64_t)header.e_phnum * sizeof(ProgramHeader), fileSize))
        return false;

    std::vector<ProgramHeader> programHeaders(header.e_phnum);

    if (!readAt(fd, programHeaders.data(), programHeaders.size() * sizeof(ProgramHeader), (off_t)header.e_phoff))
        return false;

    bool anyLoadable = false;

    for (const auto& segment : programHeaders) {
        if (segment.p_type != PT_LOAD)
            continue;
        anyLoadable = true;
        // A segment reaching past the file's end is the cut-short case that would fault once
        // mapped.
        if (!liesInside(segment.p_offset, segment.p_filesz, fileSize))
            return false;
    }

    // A library without any PT_LOAD segment is rejected as well.
    return anyLoadable;
}
}  // namespace

bool isCompleteElfLibrary(const juce::File& file)
{
    // Non-blocking, so that a FIFO under a library's name cannot stall the open itself.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    const bool complete = isCompleteLibrary(fd);
    ::close(fd);
    return complete;
}
