// Small helpers shared by the tests: pixel read-back, captured console output, temporary
// folders and files.

#include "test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// Gives the tests their view of OpenGL, the console and the file system. The pixel readers take
// the back buffer, so they must run after drawing and before the swap, on a current GL context.
// The state checks report mismatches as non-fatal test failures. Console capture keeps its state
// per descriptor between its begin and end calls, and the JPEG helpers rewrite a file in place
// through the plain file reader and writer.
Rgb read_pixel(int x, int y)
{
    unsigned char p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

double mean_channel(int x, int y, int width, int height, int channel)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    double sum = 0;
    // Each step of 4 is one RGBA pixel, so channel 2 of the second pixel is byte 4 + 2 = 6.
    for (size_t i = 0; i < pixels.size(); i += 4)
        sum += pixels[i + channel];
    return sum / (static_cast<double>(width) * height);
}

Picture read_back_buffer(int width, int height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<size_t>(width) * height * 3);
    // Three-byte pixels need this: at GL's default alignment of 4, a row 5 pixels wide (15 bytes)
    // would be padded to 16 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

void expect_gl_state(std::initializer_list<GlStateRow> rows)
{
    for (const GlStateRow& row : rows) {
        GLint value = 0;
        if (row.capability)
            value = glIsEnabled(row.state) ? 1 : 0;
        else
            glGetIntegerv(row.state, &value);
        EXPECT_EQ(value, row.want) << row.name;
    }
}

void expect_viewport(int x, int y, int width, int height)
{
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], x);
    EXPECT_EQ(v[1], y);
    EXPECT_EQ(v[2], width);
    EXPECT_EQ(v[3], height);
}

void expect_current_colour(float r, float g, float b)
{
    // GL writes four values, so there must be room for alpha though it is not checked.
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], r);
    EXPECT_FLOAT_EQ(colour[1], g);
    EXPECT_FLOAT_EQ(colour[2], b);
}

bool near_rgb(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

uint32_t make_rgb_texture(const unsigned char* rgb, int width, int height)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The caller's rows are packed without padding, and this setting stays in force after the
    // return, as does the texture binding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // GL's default minifying filter wants mipmaps; with only level 0 loaded, the texture would be
    // incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return name;
}

// ---------------------------------------------------------------------------------------
// Console capture through a temporary file, so large outputs cannot fill a pipe.

static int saved_fd[3] = {-1, -1, -1};
static FILE* capture_file[3] = {nullptr, nullptr, nullptr};

// The descriptor indexes the saved state, so captures of 1 and 2 may overlap, but each needs its
// own end_capture before it begins again.
void begin_capture(int fd)
{
    // Text still buffered from before the capture must reach the old destination, not the file.
    fflush(fd == 1 ? stdout : stderr);
    capture_file[fd] = tmpfile();
    saved_fd[fd] = dup(fd);
    dup2(fileno(capture_file[fd]), fd);
}

std::string end_capture(int fd)
{
    // Flush while the descriptor still leads to the file, or the last buffered text would miss the
    // capture.
    fflush(fd == 1 ? stdout : stderr);
    dup2(saved_fd[fd], fd);
    close(saved_fd[fd]);
    std::string text;
    // The redirected descriptor shares its file offset with this stream, which therefore stands at
    // the end of what was written.
    rewind(capture_file[fd]);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, capture_file[fd])) > 0)
        text.append(buffer, n);
    fclose(capture_file[fd]);
    capture_file[fd] = nullptr;
    return text;
}

// Every folder handed out, removed when the test program ends.
static std::vector<std::string> temp_dirs;

static void remove_temp_dirs()
{
    for (const std::string& dir : temp_dirs) {
        // The error_code overload does not throw on a file system error, so one folder that cannot
        // be removed does not keep the rest.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

std::string make_temp_dir(const char* prefix)
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data()))
        return "";
    // The list is empty only before the first success, so the clean-up is registered once.
    if (temp_dirs.empty())
        atexit(remove_temp_dirs);
    temp_dirs.push_back(path.data());
    return path.data();
}

bool write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string claim_jpeg_size(const std::string& path, int width, int height)
{
    std::string bytes = read_file(path);
    size_t sof = bytes.find("\xff\xc0"); // baseline frame header
    // The last byte rewritten is sof + 8, hence at least sof + 9 bytes.
    if (sof == std::string::npos || bytes.size() < sof + 9) {
        ADD_FAILURE() << "no frame header in " << path;
        return path;
    }
    // marker, length (2 bytes), precision (1 byte), then height and width, big-endian
    EXPECT_EQ(bytes.substr(sof + 5, 4), std::string("\0\x10\0\x10", 4));
    // Each size is split into two bytes: a height of 1080 (0x0438) becomes 04 38, and a width of
    // 1920 (0x0780) becomes 07 80.
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xff);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xff);
    EXPECT_TRUE(write_file(path, bytes));
    return path;
}

// start of image, then a table segment of 30 bytes whose first two counts are 255 and 30
const std::string BOGUS_HUFFMAN_JPEG("\xff\xd8\xff\xc4\x00\x1e\x00\xff\x1e", 9);

// The counts 255 + 217 = 472 exceed 256. The appended bytes contain zeros, so their length of 7 is
// given explicitly; otherwise the string would end after the marker.
std::string cut_short_with_bogus_table(const std::string& path, size_t keep)
{
    std::string bytes = read_file(path);
    EXPECT_LT(keep, bytes.size());
    // the table's counts are the bytes after its class byte: 255 and 217 here
    EXPECT_TRUE(write_file(path, bytes.substr(0, keep) + std::string("\xff\xc4\x00\x1e\x00\xff\xd9", 7)));
    return path;
}
