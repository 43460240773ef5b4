#include "app/services/mp3_encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <sndfile.h>

namespace zovra::app {
namespace {

// libsndfile reads and writes through these callbacks, so nothing goes through a file.
struct MemoryFile {
  QByteArray bytes;
  sf_count_t position = 0;
};

sf_count_t length(void* user) { return static_cast<MemoryFile*>(user)->bytes.size(); }

sf_count_t seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->bytes.size();
  file->position = std::max<sf_count_t>(0, base + offset);
  return file->position;
}

sf_count_t read(void* destination, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t available = std::max<sf_count_t>(0, file->bytes.size() - file->position);
  const sf_count_t n = std::min(count, available);
  if (n > 0) std::memcpy(destination, file->bytes.constData() + file->position, static_cast<std::size_t>(n));
  file->position += n;
  return n;
}

sf_count_t write(const void* source, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t end = file->position + count;
  if (end > file->bytes.size()) file->bytes.resize(static_cast<qsizetype>(end));
  std::memcpy(file->bytes.data() + file->position, source, static_cast<std::size_t>(count));
  file->position = end;
  return count;
}

sf_count_t tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// libsndfile maps the compression level linearly onto LAME's bit rates for the sample rate
// (MPEG-2 at 16 kHz: 160 kbit/s at 0 down to 8 at 1); 0.84 lands on 32 kbit/s there.
constexpr double kCompressionLevel = 0.84;

}  // namespace

QByteArray Mp3Encoder::encode(const QByteArray& wav) {
  SF_VIRTUAL_IO io{length, seek, read, write, tell};
  MemoryFile input{wav, 0};
  SF_INFO inputInfo{};
  SndfileHandle source(sf_open_virtual(&io, SFM_READ, &inputInfo, &input));
  if (!source) throw AudioCompressionError(std::string("The recording cannot be read: ") + sf_strerror(nullptr));

  MemoryFile output;
  SF_INFO outputInfo{};
  outputInfo.samplerate = inputInfo.samplerate;
  outputInfo.channels = inputInfo.channels;
  outputInfo.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  if (!sf_format_check(&outputInfo)) throw AudioCompressionError("This libsndfile cannot write MPEG Layer III");
  SndfileHandle target(sf_open_virtual(&io, SFM_WRITE, &outputInfo, &output));
  if (!target) throw AudioCompressionError(std::string("The MP3 encoder cannot start: ") + sf_strerror(nullptr));
  int mode = SF_BITRATE_MODE_CONSTANT;
  sf_command(target.get(), SFC_SET_BITRATE_MODE, &mode, sizeof mode);
  double level = kCompressionLevel;
  if (!sf_command(target.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
    throw AudioCompressionError(std::string("The MP3 encoder refuses its bit rate: ") + sf_strerror(target.get()));
  }

  std::vector<short> block(static_cast<std::size_t>(65536 * std::max(1, inputInfo.channels)));
  const auto framesPerBlock = static_cast<sf_count_t>(65536);
  for (;;) {
    const sf_count_t frames = sf_readf_short(source.get(), block.data(), framesPerBlock);
    if (frames <= 0) break;
    if (sf_writef_short(target.get(), block.data(), frames) != frames) {
      throw AudioCompressionError(std::string("The MP3 encoder failed: ") + sf_strerror(target.get()));
    }
  }
  target.reset();  // writes the last frames
  return output.bytes;
}

}  // namespace zovra::app
