package com.nalvosoft.tests;

import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import android.graphics.Bitmap;
import android.graphics.Rect;
import com.nalvosoft.images.NalvoBitmapFactory;
import com.nalvosoft.images.NalvoBitmapRegionDecoderInternal;
import com.nalvosoft.images.NalvoBitmapRegionDecoderNative;
import com.nalvosoft.images.NxBitmapFactory.Options;
import com.tav.orvinta.gallery.decoder.NalvoCodecInterface;
import com.tav.orvinta.gallery.decoder.NalvoCodecMetadata;
import com.tav.orvinta.gallery.decoder.regiondecoder.NalvoCodecRegionDecoder;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Every road that is given a path, while another program's save renames a new picture over that
 * path: at once after the road's first open of it, and again between two decodes of a handle that
 * the road made. The road opens the name once, and then gives what it gives for the untouched file,
 * or fails.
 */
class ReplacedFileTest extends Harness {
  /** What a road returns for a file. A null item is a failure. */
  interface Road {
    List<byte[]> take(String path, Replacement between) throws IOException;
  }

  /** Renames a picture over the path as a save does; a road that holds a handle calls it. */
  interface Replacement {
    void over(String path) throws IOException;
  }

  static final Rect TILE = new Rect(8, 8, 72, 56);

  static byte[] of(Bitmap bitmap) {
    return bitmap == null ? null : pixels(bitmap);
  }

  static byte[] of(int... values) {
    ByteBuffer bytes = ByteBuffer.allocate(4 * values.length);
    for (int value : values) bytes.putInt(value);
    return bytes.array();
  }

  /** A road of one call, which holds nothing afterwards. */
  interface Call {
    byte[] take(String path);
  }

  static Road once(Call call) {
    return (path, between) -> Arrays.asList(call.take(path));
  }

  static Road factoryHandle(int readWhole) {
    return (path, between) -> {
      Options options = options();
      int created = NalvoBitmapFactory.nativeCreateDecFileInfo(path, options, readWhole);
      between.over(path);
      Bitmap out = bitmap(Math.max(options.mWidth, 1), Math.max(options.mHeight, 1));
      int decoded = created == 1 ? NalvoBitmapFactory.nativeDecodeJPEG(
                        options.mDecodeHandle, out, options.mWidth, options.mHeight, 1)
                                 : 0;
      return Arrays.asList(decoded == 1 ? pixels(out) : null);
    };
  }

  static List<byte[]> bands(String path, Replacement between) throws IOException {
    Options options = options();
    if (NalvoBitmapFactory.nativeCreateDecFileInfo(path, options, 0) != 1) {
      return Arrays.asList((byte[]) null);
    }
    long handle = options.mDecodeHandle;
    int width = options.mWidth, height = options.mHeight, result;
    while ((result = NalvoBitmapFactory.PrepareJPEGFromFileIter(handle, width, height))
        == BandTest.MORE) {
    }
    List<byte[]> bands = new ArrayList<>();
    for (int top = 0; result == BandTest.MORE || (result == BandTest.DONE && top == 0); top += 32) {
      between.over(path);
      Bitmap band = bitmap(width, Math.min(32, height - top));
      result = NalvoBitmapFactory.DecodeJPEGFromFileIter(handle, band, width, height, 1, 32);
      bands.add(result == BandTest.MORE || result == BandTest.DONE ? pixels(band) : null);
    }
    wasAlive(handle);
    return bands;
  }

  static List<byte[]> regions(String path, Replacement between) throws IOException {
    Options options = options();
    NalvoBitmapRegionDecoderInternal decoder =
        NalvoBitmapRegionDecoderNative.nativeNewInstance(path, null, options);
    if (decoder == null) {
      return Arrays.asList(null, null, null);
    }
    long handle = decoder.mHandle;
    List<byte[]> tiles = new ArrayList<>(List.of(of(options.outWidth, options.outHeight)));
    for (int i = 0; i < 2; i++) {
      if (decoder.mType == 3) {
        Bitmap out = bitmap(64, 48);
        int result =
            NalvoBitmapRegionDecoderNative.nativeDoDecodeRegionPNG(out, handle, 8, 8, 64, 48, 0, 1);
        tiles.add(result == 0 ? pixels(out) : null);
      } else {
        tiles.add(
            of(NalvoBitmapRegionDecoderNative.nativeDoDecodeRegion2(handle, 8, 8, 64, 48, 0, 1)));
      }
      between.over(path);
    }
    assertEquals(1,
        decoder.mType == 3 ? NalvoBitmapRegionDecoderNative.nativePNGClean(handle)
                           : NalvoBitmapRegionDecoderNative.nativeClean(handle));
    return tiles;
  }

  static List<byte[]> galleryRegions(String path, Replacement between) throws IOException {
    long handle = NalvoCodecRegionDecoder.nativeNewInstance(path, platformOptions());
    if (handle == 0) {
      return Arrays.asList(null, null, null, null);
    }
    List<byte[]> tiles = new ArrayList<>(List.of(of(NalvoCodecRegionDecoder.nativeGetWidth(handle),
        NalvoCodecRegionDecoder.nativeGetHeight(handle))));
    for (int i = 0; i < 2; i++) {
      tiles.add(of(NalvoCodecRegionDecoder.nativeDecodeRegion(handle, TILE, platformOptions())));
      between.over(path);
    }
    // What recycling answers depends on the kind of image, which the file that it opened decides.
    tiles.add(of(NalvoCodecRegionDecoder.nativeRecycle(handle)));
    return tiles;
  }

  static final Map<String, Road> ROADS = Map.ofEntries(
      Map.entry("factory decodeFile",
          once(path -> of(NalvoBitmapFactory.nativeDecodeFile(path, options())))),
      Map.entry("factory decodeFile2",
          once(path
              -> of(NalvoBitmapFactory.nativeDecodeFile2(path, FactoryDecodeTest.oriented(RGBA))))),
      Map.entry("factory decodeFileToBuffer", once(path -> {
        ByteBuffer out = buffer(160 * 120 * 4);
        return NalvoBitmapFactory.nativeDecodeFileToBuffer(path, out, options()) == 1 ? pixels(out)
                                                                                      : null;
      })),
      Map.entry("factory partialDecodeFile",
          once(path
              -> of(NalvoBitmapFactory.nativePartialDecodeFile(path, 8, 8, 64, 48, options())))),
      Map.entry("factory nativeGetImageInfoFromFile", once(path -> {
        Options options = options();
        int result = NalvoBitmapFactory.nativeGetImageInfoFromFile(path, options);
        return result == 1 ? of(options.outWidth, options.outHeight) : null;
      })),
      Map.entry("factory GetImageInfoFromFile", once(path -> {
        Options options = options();
        int result = NalvoBitmapFactory.GetImageInfoFromFile(path, options);
        return result == 1 ? of(options.mWidth, options.mHeight) : null;
      })),
      Map.entry("factory nativeGetExifData",
          once(path -> of(NalvoBitmapFactory.nativeGetExifData(path, 0, options())))),
      Map.entry("factory GetJpegOffsetFromORWFile",
          once(path -> of(NalvoBitmapFactory.GetJpegOffsetFromORWFile(path, new int[2])))),
      Map.entry("factory handle", factoryHandle(0)),
      Map.entry("factory handle read whole", factoryHandle(1)),
      Map.entry("factory bands", ReplacedFileTest::bands),
      Map.entry("regions", ReplacedFileTest::regions),
      Map.entry("gallery nativeDecodeFile",
          once(path -> of(NalvoCodecInterface.nativeDecodeFile(path, platformOptions())))),
      Map.entry("gallery nativeDecodeFileST",
          once(path -> of(NalvoCodecInterface.nativeDecodeFileST(path, platformOptions())))),
      Map.entry("gallery regions", ReplacedFileTest::galleryRegions),
      Map.entry("gallery nativeDecodePreview",
          once(path -> of(NalvoCodecInterface.nativeDecodePreview(path)))),
      Map.entry("gallery nativeParseMetadata", once(path -> {
        NalvoCodecMetadata metadata = new NalvoCodecMetadata();
        return NalvoCodecInterface.nativeParseMetadata(path, metadata) == 1
            ? of(metadata.imageWidth, metadata.imageHeight, metadata.cropOriginX,
                metadata.cropOriginY, metadata.cropSizeWidth, metadata.cropSizeHeight)
            : null;
      })));

  final Path file = Path.of("replaced").toAbsolutePath();

  @AfterEach
  void disarm() throws IOException {
    assertTrue(Probe.replaceAfterOpens(null, null));
    Files.deleteIfExists(file);
  }

  /**
   * A picture unlike the test images: their scene turned upside down and mirrored. A JPEG comes
   * from cjpeg, as the test images do, since the JDK's own JPEG writer strains -Xcheck:jni.
   */
  static byte[] otherPicture(String format, int width, int height) throws IOException {
    if (format.equals("jpeg")) {
      Path bitmap = Files.write(Path.of("other.bmp"), otherPicture("bmp", width, height));
      try {
        return Image.run("cjpeg", "-quality", "90", bitmap.toString());
      } catch (InterruptedException interrupted) {
        throw new IOException(interrupted);
      } finally {
        Files.delete(bitmap);
      }
    }
    BufferedImage image = new BufferedImage(width, height,
        format.equals("gif") ? BufferedImage.TYPE_BYTE_INDEXED : BufferedImage.TYPE_INT_RGB);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        int wave = (int) (128 + 100 * Math.sin(y / 7.0) * Math.cos(x / 5.0));
        image.setRGB(x, y,
            0xFF000000 | (height - y) * 255 / height << 16 | wave << 8 | (width - x) * 255 / width);
      }
    }
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    assertTrue(ImageIO.write(image, format, out));
    return out.toByteArray();
  }

  static void renameOver(String path, byte[] bytes) throws IOException {
    Path beside = Path.of(path + ".saving");
    Files.write(beside, bytes);
    Files.move(beside, Path.of(path), StandardCopyOption.ATOMIC_MOVE);
  }

  /** The roads on the library's decoders, and those that the platform takes over at level 28. */
  @ParameterizedTest(name = "{0} of {1} at level {2}")
  @CsvSource({"factory decodeFile,JPEG,27", "factory decodeFile,PNG,27",
      "factory decodeFile,ICC_JPEG,28", "factory decodeFile2,TURNED_90,27",
      "factory decodeFileToBuffer,JPEG,27", "factory partialDecodeFile,JPEG,27",
      "factory nativeGetImageInfoFromFile,PNG,27", "factory GetImageInfoFromFile,JPEG,27",
      "factory nativeGetExifData,JPEG,27", "factory GetJpegOffsetFromORWFile,JPEG,27",
      "factory handle,LARGE_JPEG,27", "factory handle read whole,JPEG,27",
      "factory bands,LARGE_JPEG,27", "regions,JPEG,27", "regions,PNG,27", "regions,JPEG,28",
      "regions,ICC_JPEG,28", "gallery nativeDecodeFile,JPEG,27", "gallery nativeDecodeFile,PNG,27",
      "gallery nativeDecodeFile,GIF,27", "gallery nativeDecodeFileST,LARGE_JPEG,27",
      "gallery nativeDecodeFile,ICC_JPEG,28", "gallery nativeDecodeFile,ICC_PNG,28",
      "gallery regions,JPEG,27", "gallery regions,PNG,27", "gallery regions,JPEG,28",
      "gallery regions,ICC_JPEG,28"})
  void
  eachRoadKeepsTheFileThatItOpened(String road, Image image, int apiLevel) throws IOException {
    setApiLevel(apiLevel);
    String format = image.mimeType.substring("image/".length());
    int[][] sizes = {{image.width, image.height}, {2 * image.width + 17, 2 * image.height + 9},
        {image.width / 2, image.height / 3}};
    Files.write(file, image.bytes());
    List<byte[]> plain =
        ROADS.get(road).take(file.toString(), path -> renameOver(path, image.bytes()));
    for (byte[] result : plain) assertNotNull(result, Probe::takeLog);

    for (int[] size : sizes) {
      String what = road + " of " + image + " replaced by " + size[0] + " x " + size[1];
      expectTheFileThatItOpened(
          road, image.bytes(), otherPicture(format, size[0], size[1]), plain, what);
    }
  }

  /**
   * Runs the road over `original` while `replacement` is renamed over it after each open of its
   * name, and between a handle's decodes once the road has opened it: each result is the plain
   * one or a failure, and the name is opened once, closed on exec, so that no program that
   * another thread starts meanwhile inherits it.
   */
  void expectTheFileThatItOpened(String road, byte[] original, byte[] replacement,
      List<byte[]> plain, String what) throws IOException {
    Files.write(file, original);
    assertTrue(Probe.replaceAfterOpens(file.toString(), replacement), "not preloaded");
    int[] opens = {-2, -2};
    List<byte[]> replaced = ROADS.get(road).take(file.toString(), path -> {
      if (opens[0] == -2) {
        opens[0] = Probe.opensOfReplaced();
        opens[1] = Probe.inheritableOpensOfReplaced();
        assertTrue(Probe.replaceAfterOpens(null, null));
      }
      renameOver(path, replacement);
    });
    if (opens[0] == -2) {
      opens[0] = Probe.opensOfReplaced();
      opens[1] = Probe.inheritableOpensOfReplaced();
    }
    assertEquals(plain.size(), replaced.size(), what);
    for (int i = 0; i < plain.size(); i++) {
      if (replaced.get(i) != null) {
        assertArrayEquals(plain.get(i), replaced.get(i), what + ", result " + i);
      }
    }
    assertEquals(1, opens[0], what + " opened the name again");
    assertEquals(0, opens[1], what + " opened the name for a child to inherit");
    Probe.takeLog();
  }
  /** The roads that a DNG takes, replaced by another DNG of another size and by a JPEG. */
  @ParameterizedTest(name = "{0}")
  @ValueSource(strings = {"gallery nativeDecodeFile", "gallery nativeDecodeFileST",
                   "gallery regions", "gallery nativeDecodePreview", "gallery nativeParseMetadata"})
  void
  eachDngRoadKeepsTheFileThatItOpened(String road) throws IOException {
    Files.write(file, CAMERA.bytes());
    List<byte[]> plain =
        ROADS.get(road).take(file.toString(), path -> renameOver(path, CAMERA.bytes()));
    for (byte[] result : plain) assertNotNull(result, Probe::takeLog);

    expectTheFileThatItOpened(road, CAMERA.bytes(), OVERHANGING.bytes(), plain, road + " by a DNG");
    expectTheFileThatItOpened(
        road, CAMERA.bytes(), otherPicture("jpeg", 200, 150), plain, road + " by a JPEG");
  }

  /**
   * Files whose every read fails, as some of the kernel's attributes do, though they measure as a
   * page.
   */
  static final Map<String, Path> FAILING_FILES =
      Map.of("EIO", Path.of("/sys/devices/software/power/autosuspend_delay_ms"), "EINVAL",
          Path.of("/sys/class/net/lo/speed"));

  static Stream<Arguments> roadsOverFailingFiles() {
    return ROADS.keySet().stream().sorted().flatMap(
        road -> FAILING_FILES.keySet().stream().sorted().map(error -> Arguments.of(road, error)));
  }

  static boolean readsFail(Path path) {
    try {
      Files.readAllBytes(path);
      return false;
    } catch (IOException failed) {
      return Files.isReadable(path);
    }
  }

  /**
   * A read that fails for a reason other than an interruption fails the same when tried again, so
   * each road gives up at once with a failure rather than holding the caller's thread for ever.
   * The bound is long past any honest failure of a read, which is one system call.
   */
  @ParameterizedTest(name = "{0} of a file failing with {1}")
  @MethodSource("roadsOverFailingFiles")
  void eachRoadFailsOverAFileWhoseReadsFail(String road, String error) {
    Path failing = FAILING_FILES.get(error);
    assumeTrue(readsFail(failing), failing + " reads here");
    List<byte[]> results = assertTimeoutPreemptively(
        Duration.ofSeconds(30), () -> ROADS.get(road).take(failing.toString(), path -> {}));
    // A road that answers a number answers 0 for a failure.
    for (byte[] result : results) assertTrue(result == null || Arrays.equals(result, of(0)), road);
    Probe.takeLog();
  }
}
