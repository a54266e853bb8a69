// Writes a 360-byte score file by hand, byte for byte, for the real-window tests: the fixture a game
// starts from and the file it must leave.
// Usage: score_fixture OUT [NAME DATE LEVEL SCORE]...   ranks from 1; the ranks not given are empty.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void put_text(std::vector<unsigned char>& out, const char* text, std::size_t width, char fill) {
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(i < n ? text[i] : fill));
}

// Numbers are stored little-endian.
void put_number(std::vector<unsigned char>& out, unsigned long value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (argc - 2) % 4 != 0 || (argc - 2) / 4 > 10) {
        std::fprintf(stderr, "usage: score_fixture OUT [NAME DATE LEVEL SCORE]...\n");
        return 2;
    }
    std::vector<unsigned char> bytes;
    for (int rank = 0; rank < 10; ++rank) {
        const int at = 2 + 4 * rank;
        if (at < argc) {
            if (std::strlen(argv[at]) > 20 || std::strlen(argv[at + 1]) != 10) {
                std::fprintf(stderr, "score_fixture: a name has at most 20 characters, a date 10\n");
                return 2;
            }
            put_text(bytes, argv[at], 20, '\0');
            put_text(bytes, argv[at + 1], 10, '\0');
            put_number(bytes, std::strtoul(argv[at + 2], nullptr, 10), 2);
            put_number(bytes, std::strtoul(argv[at + 3], nullptr, 10), 4);
        } else {
            // An empty rank: the name padded with spaces, and the date with slashes.
            put_text(bytes, "<EMPTY>", 20, ' ');
            put_text(bytes, "01/01/1980", 10, ' ');
            put_number(bytes, 0, 6);
        }
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    if (!ok) std::fprintf(stderr, "score_fixture: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
