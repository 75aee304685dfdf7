// Texture image files: PNG through libpng and JPEG through libjpeg-turbo; see
// inc/platform/zpimagefile.h.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/zpimagefile.h"

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// More pixels than this per byte of file are refused before the decoder
// allocates the image: deflate stays below about 1032 bytes per input byte,
// and a JPEG spends at least a bit on every 8 x 8 block of every scan.
const int64_t kMaxPixelsPerByte = 4096;

// Memory libjpeg may take for one image (coefficients of a progressive image
// of the largest size included).
const long kJpegMaxMemory = 1024L * 1024L * 1024L;
// Scans in one progressive JPEG; real files use about ten.
const int kJpegMaxScans = 256;

bool CodecFail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool SizeFits(int64_t w, int64_t h, size_t fileBytes, std::string* error) {
  if (w <= 0 || h <= 0 || w > zpImageMaxDimension || h > zpImageMaxDimension) {
    return CodecFail(error, "image size out of range");
  }
  if (w * h > int64_t(fileBytes) * kMaxPixelsPerByte) return CodecFail(error, "image size larger than its data can hold");
  return true;
}

// libjpeg's error handling: errors jump back to the decoding function with the
// message kept; warnings (recoverable faults in the data) are counted.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Stops progressive files with absurdly many scans (each rescans the whole image).
void JpegProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kJpegMaxScans) {
      JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
      snprintf(err->message, sizeof(err->message), "more than %d scans", kJpegMaxScans);
      longjmp(err->jump, 1);
    }
  }
}

// The part of the JPEG decoding between setjmp and the end: no object with a
// destructor lives in this frame, so a jump out of libjpeg skips nothing.
// Fills `pixels` (w * h * 4 bytes, BGRA) once it knows the size; false with
// the reason in err->message.
bool DecodeJpeg(jpeg_decompress_struct* cinfo, JpegError* err, const uint8_t* data, size_t size,
                std::vector<uint8_t>* pixels, int* width, int* height, std::string* sizeError) {
  jpeg_progress_mgr progress;
  progress.progress_monitor = JpegProgress;
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  cinfo->progress = &progress;
  cinfo->mem->max_memory_to_use = kJpegMaxMemory;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  if (!SizeFits(cinfo->image_width, cinfo->image_height, size, sizeError)) {
    snprintf(err->message, sizeof(err->message), "%s", sizeError->c_str());
    return false;
  }
  cinfo->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
  *width = int(cinfo->output_width);
  *height = int(cinfo->output_height);
  const size_t pitch = size_t(*width) * 4;
  pixels->resize(pitch * size_t(*height));
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = pixels->data() + pitch * cinfo->output_scanline;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

bool zpIsPNG(const void* data, size_t size) {
  return data && size >= sizeof(kPngSignature) && 0 == memcmp(data, kPngSignature, sizeof(kPngSignature));
}

bool zpIsJPEG(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  return data && size >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff;
}

bool zpDecodePNG(const void* data, size_t size, zpImageData& out, std::string* error) {
  out = zpImageData();
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    return CodecFail(error, std::string("cannot decode PNG image: ") + image.message);
  }
  if (!SizeFits(image.width, image.height, size, error)) {
    png_image_free(&image);
    return false;
  }
  const bool alpha = 0 != (image.format & PNG_FORMAT_FLAG_ALPHA);
  image.format = PNG_FORMAT_BGRA;
  out.type = zpTextureType::Texture2D;
  out.format = alpha ? zpFormat::A8R8G8B8 : zpFormat::X8R8G8B8;
  out.width = int(image.width);
  out.height = int(image.height);
  out.numLevels = 1;
  out.levels.resize(1);
  out.levels[0].resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.levels[0].data(), 0, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    out = zpImageData();
    return CodecFail(error, "cannot decode PNG image: " + why);
  }
  return true;
}

bool zpDecodeJPEG(const void* data, size_t size, zpImageData& out, std::string* error) {
  out = zpImageData();
  if (!data || size == 0) return CodecFail(error, "empty image file");
  jpeg_decompress_struct cinfo;
  JpegError err;
  memset(&cinfo, 0, sizeof(cinfo));
  memset(&err, 0, sizeof(err));
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.output_message = JpegOutputMessage;
  std::vector<uint8_t> pixels;
  std::string sizeError;
  int w = 0, h = 0;
  const bool ok = DecodeJpeg(&cinfo, &err, static_cast<const uint8_t*>(data), size, &pixels, &w, &h, &sizeError);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    if (!sizeError.empty()) return CodecFail(error, sizeError);
    return CodecFail(error, std::string("cannot decode JPEG image: ") + err.message);
  }
  out.type = zpTextureType::Texture2D;
  out.format = zpFormat::X8R8G8B8;
  out.width = w;
  out.height = h;
  out.numLevels = 1;
  out.levels.resize(1);
  out.levels[0] = std::move(pixels);
  return true;
}
