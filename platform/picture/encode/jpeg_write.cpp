// JPEG files from a block of pixels, encoded into memory with libjpeg-turbo
// at quality 92 with the colour at full resolution (4:4:4): the pictures
// saved are drawings, whose thin coloured lines lose their colour when it is
// kept at half resolution. libjpeg reports errors by longjmp: the function
// that sets the jump point holds nothing that needs a destructor after it.
// Depends on libjpeg-turbo and the kernel layer.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/picture/encode/encode.h"

// After the platform headers (jpeglib.h defines TRUE and FALSE when they
// are not macros yet); it needs size_t and FILE first.
#include <jpeglib.h>

namespace platform::encode {
namespace {

constexpr int kJpegQuality = 92;

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

}  // namespace

bool EncodeJpeg(const PixelView& picture, std::string* out) {
  if (picture.width > JPEG_MAX_DIMENSION || picture.height > JPEG_MAX_DIMENSION) {
    SetLastErrorReason(ERROR_INVALID_PARAMETER, "The picture is too large for the JPEG format");
    return false;
  }
  jpeg_compress_struct cinfo;
  JpegError fail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  cinfo.err = jpeg_std_error(&fail.manager);
  fail.manager.error_exit = JpegFail;
  if (setjmp(fail.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    SetLastErrorReason(ERROR_WRITE_FAULT, fail.message);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.row(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  bool ok = true;
  try {
    out->append(reinterpret_cast<const char*>(buffer), size);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    ok = false;
  }
  std::free(buffer);
  return ok;
}

}  // namespace platform::encode
