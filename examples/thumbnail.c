/* thumbnail IMAGE OUT.jpg: makes a small JPEG of any image that the library reads. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <nalvo/compress.h>
#include <nalvo/exif.h>
#include <nalvo/gallery.h>
#include <nalvo/host.h>
#include <nalvo/transform.h>

/* Probes the image for its type and size, decodes it at a power-of-two reduction, turns a JPEG
   upright and saves the result as a JPEG. The probe must come first, because its size sets the
   reduction and its type decides whether EXIF is read. */
enum { kLongestSide = 640, kQuality = 90 };

/* Indexed by the NALVO_IMAGE_ values, so the order must follow them. */
static const char* const kTypeNames[] = {"",    "JPEG", "BMP",          "PNG",
                                         "GIF", "WBMP", "animated GIF", "DNG"};

static double milliseconds(void) {
  struct timespec now;
  timespec_get(&now, TIME_UTC);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

/* By how many degrees a JPEG must be turned to stand upright. */
static int uprightTurn(const char* path) {
  DecInfo* job = NALVODRUV_CreateDecInfo(NALVO_IO_PATH, path, 0, NALVO_COLOR_RGBA8888, 0);
  ExifInfo* exif = DRUVJ_CreatExifInfo(job);
  const uint32_t orientation = exif ? exif->orientation : 0;
  DRUVJ_DestroyExifInfo(exif);
  NALVODRUV_DestroyDecInfo(job);
  /* Only the pure rotations are handled; mirrored orientations and missing EXIF give 0. */
  return orientation == 6 ? 90 : orientation == 3 ? 180 : orientation == 8 ? 270 : 0;
}

static int fail(const char* path, const char* problem) {
  fprintf(stderr, "%s: %s\n", path, problem);
  return EXIT_FAILURE;
}

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage", "thumbnail IMAGE OUT.jpg");
  const char *in = argv[1], *out = argv[2];
  nalvo_host_set_log_sink(NULL);
  const double start = milliseconds();

  uint32_t width = 0, height = 0;
  const int type = NxParserImageCodec(in, 0, &width, &height);
  if (type == NALVO_IMAGE_UNKNOWN)
    return fail(in, "not a readable JPEG, PNG, GIF, BMP, WBMP or DNG");

  DecodeRequest request = {.sampleSize = 1, .colorType = NALVO_COLOR_RGBA8888};
  const uint32_t longSide = width > height ? width : height, shortSide = width + height - longSide;
  /* Doubles the divisor until the long side fits: 4000 x 3000 stops at 8, giving 500 x 375. The
     short side's test keeps thin pictures from vanishing, so 20000 x 3 stops at 2, still longer
     than kLongestSide. */
  for (uint32_t sample = 1; longSide / sample > kLongestSide && shortSide / sample > 1;
       sample *= 2) {
    request.sampleSize *= 2;
  }
  uint8_t* pixels = decodeFile(in, &request);
  if (!pixels) return fail(in, "damaged, or a variant that the library does not decode");
  /* The request reports the size before sampling, so the buffer's size is worked out here,
     rounding halves up: 1001 at 2 gives 501. */
  width = lroundf((float)request.width / request.sampleSize);
  height = lroundf((float)request.height / request.sampleSize);

  const int turn = type == NALVO_IMAGE_JPEG ? uprightTurn(in) : 0;
  /* The sides swap only after a successful quarter turn; a half turn keeps them. */
  if (turn != 0 && nalvo_rotate(pixels, width, height, NALVO_COLOR_RGBA8888, turn) && turn != 180) {
    const uint32_t oldWidth = width;
    width = height;
    height = oldWidth;
  }

  const int written = compressToFile(out, pixels, width, height, NALVO_COLOR_RGBA8888, kQuality);
  /* Freed before the result is checked, so the failure path releases it too. */
  free(pixels);
  if (!written) return fail(out, "cannot be written");
  printf("%s: %s, %d x %d, turned by %d degrees\n", in, kTypeNames[type], request.width,
         request.height, turn);
  printf("%s: JPEG, %u x %u, made in %.1f ms\n", out, width, height, milliseconds() - start);
  return EXIT_SUCCESS;
}
