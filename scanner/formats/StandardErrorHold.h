// Keeps whatever is written to standard error (file descriptor 2) out of it for as long
// as the hold lasts, then puts the original stream back. The bundled LV2 host library
// warns on standard error, which the engine reads for our progress lines alone.
// Not thread-safe: one hold at a time, on the thread that writes our own lines.
#pragma once

class StandardErrorHold {
public:
    StandardErrorHold();
    ~StandardErrorHold();

    // Ends the hold early; later calls (and the destructor) do nothing.
    void release();

    StandardErrorHold(const StandardErrorHold&) = delete;
    StandardErrorHold& operator=(const StandardErrorHold&) = delete;

private:
    int savedDescriptor = -1;
};
