package com.nalvosoft.tests;

import static com.nalvosoft.images.NalvoBitmapFactory.*;
import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import com.nalvosoft.images.NxBitmapFactory.Options;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The five encodes, judged by djpeg and exiftool. */
class EncodeTest extends Harness {
  static final String OUT = "encoded.jpg";

  /** The file's pixels as RGBA8888. */
  static byte[] djpeg(int width, int height) throws Exception {
    byte[] ppm = run("djpeg", OUT), header = ("P6\n" + width + " " + height + "\n255\n").getBytes();
    assertArrayEquals(header, Arrays.copyOf(ppm, header.length));
    ByteBuffer rgba = ByteBuffer.allocate(width * height * 4);
    for (int at = header.length; at < ppm.length; at += 3) rgba.put(ppm, at, 3).put((byte) 255);
    return rgba.array();
  }

  static byte[] djpeg(byte[] jpeg, int length, int width, int height) throws Exception {
    Files.write(Path.of(OUT), Arrays.copyOf(jpeg, length));
    return djpeg(width, height);
  }

  static void assertClose(byte[] expected, byte[] actual) {
    double difference = meanDifference(expected, actual);
    assertTrue(difference < 5, "differs by " + difference);
  }

  @ParameterizedTest
  @CsvSource({"JPEG,7", "JPEG,0", "LARGE_JPEG,7"})
  void arraysFilesAndRawPixelsGiveOnePicture(Image image, int colorType) throws Exception {
    Bitmap bitmap = nativeDecodeFile(image.path(), options(colorType, 1));
    assertEquals(1, nativeEncodeFile(bitmap, OUT, 0, 0, 95, null));
    byte[] expected = djpeg(image.width, image.height);
    assertClose(image.rgba(), expected);

    byte[] array = new byte[1 << 18];
    int length = nativeEncodeByteArray(bitmap, array, 0, 95, null);
    assertArrayEquals(expected, djpeg(array, length, image.width, image.height));
    assertEquals(length, nativeEncodeByteArray(bitmap, new byte[length], 0, 95, null));
    assertEquals(0, nativeEncodeByteArray(bitmap, new byte[length - 1], 0, 95, null));

    Options raw = colorType == RGBA ? null : options(colorType, 1);
    assertEquals(
        1, nativeEncodeFileFromByte(pixels(bitmap), OUT, image.width, image.height, 95, raw));
    assertArrayEquals(expected, djpeg(image.width, image.height));
    assertEquals(
        0, nativeEncodeFileFromByte(pixels(bitmap), OUT, image.width, image.height + 1, 95, raw));
  }

  @ParameterizedTest
  @CsvSource({"0,7", "1,0", "2,7", "2,0", "3,0", "7,7"})
  void everyResizeModeServesBothFormats(int mode, int colorType) throws Exception {
    Bitmap bitmap = nativeDecodeFile(JPEG.path(), options(colorType, 1));
    byte[] expected = Probe.decode(JPEG.bytes(), RGBA, 2), array = new byte[1 << 16];
    assertEquals(1, nativeResizeEncodeFile(bitmap, OUT, 160, 120, 80, 60, mode, 95, null));
    assertClose(expected, djpeg(80, 60));
    int length = nativeResizeEncodeByteArray(bitmap, array, 0, 80, 60, mode, 95, null);
    assertClose(expected, djpeg(array, length, 80, 60));
    assertEquals(1, nativeResizeEncodeFile(bitmap, OUT, 160, 120, 5, 5, mode, 95, null));
  }

  @Test
  void theOptionsCarryExifAndOptimalTables() throws Exception {
    Bitmap bitmap = nativeDecodeFile(JPEG.path(), options());
    Options options = options();
    assertEquals(0, GetExifData(JPEG.path(), 0, options));
    assertLogged("Exif Parsing Error");
    long handle = handle(TURNED_270);
    assertEquals(1, nativeGetExifData(JPEG.path(), handle, options));
    assertTrue(wasAlive(handle));
    assertEquals(1, nativeEncodeFile(bitmap, OUT, 0, 0, 90, options));
    assertEquals("8", new String(run("exiftool", "-Orientation", "-n", "-s3", OUT)).trim());

    assertEquals(1, GetExifData(TURNED_90.path(), 0, options));
    byte[] array = new byte[1 << 16];
    int plain = nativeEncodeByteArray(bitmap, array, 0, 90, options);
    options.inOptimizeCoding = 1;
    int optimal = nativeEncodeByteArray(bitmap, array, 0, 90, options);
    assertTrue(optimal > 0 && optimal < plain);
  }

  /** The number of the descriptor that this process holds open on the file. */
  static int descriptorOf(Path file) throws IOException {
    Path real = file.toRealPath();
    try (Stream<Path> links = Files.list(Path.of("/proc/self/fd"))) {
      for (Path link : (Iterable<Path>) links::iterator) {
        try {
          if (Files.readSymbolicLink(link).equals(real)) {
            return Integer.parseInt(link.getFileName().toString());
          }
        } catch (IOException closed) {
          // The listing's own descriptor is gone by the time that its link is read.
        }
      }
    }
    throw new AssertionError("no descriptor names " + real);
  }

  static List<String> names(Path folder) throws IOException {
    try (Stream<Path> entries = Files.list(folder)) {
      return entries.map(entry -> entry.getFileName().toString()).sorted().toList();
    }
  }

  /**
   * A link of /proc to a descriptor is not a path: the save writes in place the file that the
   * descriptor holds, under whatever name or none, and makes nothing under the link's text.
   */
  @ParameterizedTest
  @CsvSource({"/proc/self/fd/,true", "/dev/fd/,true", "/proc/self/fd/,false", "/dev/fd/,false"})
  void savesToADescriptorWriteItsFile(String links, boolean named, @TempDir Path folder)
      throws Exception {
    Bitmap bitmap = nativeDecodeFile(JPEG.path(), options());
    assertEquals(1, nativeEncodeFile(bitmap, OUT, 0, 0, 95, null));
    byte[] picture = Files.readAllBytes(Path.of(OUT)), longer = new byte[picture.length * 2];
    Arrays.fill(longer, (byte) 0x55);
    Path file = Files.write(folder.resolve("held.jpg"), longer);
    Object inode = Files.getAttribute(file, "unix:ino");

    try (RandomAccessFile held = new RandomAccessFile(file.toFile(), "rw")) {
      String path = links + descriptorOf(file);
      if (!named) {
        Files.delete(file);
      }
      assertEquals(1, nativeEncodeFile(bitmap, path, 0, 0, 95, null), Probe::takeLog);
      byte[] reached = new byte[(int) held.length()];
      held.readFully(reached);
      assertArrayEquals(picture, reached);
    }
    assertEquals(named ? List.of("held.jpg") : List.of(), names(folder));
    if (named) {
      assertEquals(inode, Files.getAttribute(file, "unix:ino"));
      assertArrayEquals(picture, Files.readAllBytes(file));
    }
  }

  @Test
  void refusals() {
    Bitmap bitmap = bitmap(16, 16);
    assertEquals(0,
        nativeEncodeFile(Bitmap.createBitmap(16, 16, Bitmap.Config.ALPHA_8), OUT, 0, 0, 90, null));
    assertEquals("", Probe.takeLog());
    assertEquals(0, nativeResizeEncodeByteArray(bitmap, new byte[4096], 0, 0, 8, 0, 90, null));
    assertLogged("resize width : 0, height : 8");
    for (int[] source : new int[][] {{16, 17}, {17, 16}, {-16, 16}}) {
      assertEquals(0, nativeResizeEncodeFile(bitmap, OUT, source[0], source[1], 8, 8, 0, 90, null));
    }
    assertEquals(0, nativeResizeEncodeFile(bitmap, OUT, 16, 16, -8, -8, 0, 90, null));
    assertEquals(0, nativeEncodeFile(bitmap, "/no/such/folder/out.jpg", 0, 0, 90, null));
  }
}
