// ffmpeg on Windows: not looked for. The Windows build of tiva-capture writes PNG frames and
// Y4M videos; MP4 and MKV need the desktop build.

#include "capture/capture.h"

std::string find_on_path(const char*)
{
    return "";
}

bool start_ffmpeg(const std::vector<std::string>&, FfmpegPipe*)
{
    return false;
}

bool finish_ffmpeg(FfmpegPipe*)
{
    return false;
}
