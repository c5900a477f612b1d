package com.nalvosoft.tests;

import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import android.graphics.BitmapFactory;
import android.graphics.Rect;
import com.nalvosoft.images.NalvoBitmapFactory;
import com.nalvosoft.images.NalvoBitmapRegionDecoderInternal;
import com.nalvosoft.images.NalvoBitmapRegionDecoderNative;
import com.nalvosoft.images.NalvoDngBitmap;
import com.nalvosoft.images.NalvoDngOptions;
import com.nalvosoft.images.NxBitmapFactory.Options;
import com.tav.orvinta.gallery.decoder.NalvoCodecInterface;
import com.tav.orvinta.gallery.decoder.NalvoCodecMetadata;
import com.tav.orvinta.gallery.decoder.regiondecoder.NalvoCodecRegionDecoder;
import java.lang.reflect.Array;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Calls every native with arguments drawn at random from sound and hostile ones: nulls, short
 * arrays, small outputs, extreme numbers, and handles that are live, ended or of another kind. The
 * process must survive with every bitmap intact.
 */
class HostileArgumentsTest extends Harness {
  static final int CALLS = Integer.getInteger("calls", 150);
  static final int[] NUMBERS = {
      0, 2, 3, 5, 8, 16, 19, -1, -16, Integer.MAX_VALUE, Integer.MIN_VALUE};
  static final int[] COLOR_TYPES = {RGBA, RGBA, RGBA, RGB565, I420, NV12, 1, 3, 4, 17, 99, -1};
  static final Image[] IMAGES = {ODD_JPEG, ODD_JPEG, TURNED_90, PROGRESSIVE, PNG, GIF, BMP, CAMERA};

  final Random random = new Random(Long.getLong("seed", 1));
  Image image;
  long handle;
  /** A few for each call, so that its arguments often agree with each other. */
  int[] numbers;

  /** All but those that take the address of a block, which nothing can check. */
  static Stream<Method> natives() {
    return Stream
        .of(NalvoBitmapFactory.class, NalvoBitmapRegionDecoderNative.class, NalvoDngBitmap.class,
            NalvoCodecInterface.class, NalvoCodecRegionDecoder.class)
        .flatMap(type -> Stream.of(type.getDeclaredMethods()))
        .filter(method -> Modifier.isNative(method.getModifiers()))
        .filter(method -> !method.getName().matches("recycleNativeBuffer|DestroyMidpointInfo"));
  }

  @ParameterizedTest
  @MethodSource("natives")
  void survives(Method method) throws Exception {
    for (int call = 0; call < CALLS; call++) {
      image = method.getName().contains("DNG") ? CAMERA : IMAGES[random.nextInt(IMAGES.length)];
      numbers = ints(1, anyOf(16, 32, image.height), anyOf(NUMBERS), anyOf(0, 2, image.width));
      Class<?>[] types = method.getParameterTypes();
      handle = List.of(types).contains(long.class) ? anyHandle(method.getDeclaringClass()) : 0;
      if (random.nextInt(12) == 0) {
        end(handle);
      }
      Object[] arguments = new Object[types.length];
      for (int i = 0; i < types.length; i++) arguments[i] = anyArgument(method, types[i]);
      if (random.nextInt(4) > 0) {
        makeRangeSound(types, arguments);
      }
      try {
        method.invoke(null, arguments);
      } catch (InvocationTargetException thrown) {
        Throwable cause = thrown.getCause();
        assertTrue(cause instanceof IllegalArgumentException || cause instanceof NoSuchFieldError,
            cause::toString);
      }
      end(handle);
      bitmapsAreIntact();
      bitmaps.clear();
    }
  }

  /** The first number after the image's array is its length, or the first two are its range. */
  void makeRangeSound(Class<?>[] types, Object[] arguments) {
    int first = List.of(types).indexOf(int.class);
    if (types[0] != byte[].class || first < 0) {
      return;
    }
    boolean hasOffset = first + 1 < types.length && types[first + 1] == int.class;
    arguments[first] = 0;
    arguments[hasOffset ? first + 1 : first] = image.length();
  }

  int anyOf(int... values) {
    return values[random.nextInt(values.length)];
  }

  int anyNumber() {
    return random.nextInt(8) == 0 ? anyOf(NUMBERS) : anyOf(numbers);
  }

  Bitmap anyBitmap() {
    return Bitmap.createBitmap(
        anyOf(1, 16, 32, 101), anyOf(1, 18, 34, 75), Bitmap.Config.values()[anyOf(0, 1, 2, 2)]);
  }

  Options anyOptions() {
    Options options = options(anyOf(COLOR_TYPES), anyNumber());
    options.inDecodeFromOption = anyOf(0, 0, random.nextInt(0x4000), 0x10000);
    options.orientation = anyOf(0, APPLY_ORIENTATION);
    options.mWidth = anyOf(0, anyNumber());
    options.mHeight = anyOf(0, anyNumber());
    return options;
  }

  NalvoDngOptions anyDngOptions() throws IllegalAccessException {
    NalvoDngOptions options = new NalvoDngOptions();
    for (Field field : NalvoDngOptions.class.getFields()) {
      if (field.getType() == int.class&& random.nextBoolean()) {
        field.setInt(options, anyNumber());
      }
    }
    options.width = anyOf(88, anyNumber());
    options.height = anyOf(60, anyNumber());
    options.count_nr = anyOf(0, 1, -1);
    return options;
  }

  long anyHandle(Class<?> owner) {
    if (owner == NalvoCodecRegionDecoder.class) {
      return NalvoCodecRegionDecoder.nativeNewInstance(image.path(), null);
    }
    if (random.nextInt(4) < (owner == NalvoBitmapFactory.class ? 1 : 3)) {
      NalvoBitmapRegionDecoderInternal regions =
          NalvoBitmapRegionDecoderNative.nativeNewInstance(image.path(), null, options());
      return regions == null ? 0 : regions.mHandle;
    }
    Options options = anyOptions();
    NalvoBitmapFactory.nativeCreateDecFileInfo(image.path(), options, anyOf(0, 1));
    if (random.nextBoolean()) {
      NalvoBitmapFactory.PrepareJPEGFromFileIter(options.mDecodeHandle, numbers[1], numbers[1]);
    }
    return options.mDecodeHandle;
  }

  static void end(long handle) {
    NalvoBitmapRegionDecoderNative.nativeClean(handle);
    NalvoBitmapRegionDecoderNative.nativePNGClean(handle);
    NalvoCodecRegionDecoder.nativeRecycle(handle);
  }

  Object anyArgument(Method method, Class<?> type) throws IllegalAccessException {
    boolean encodes = method.getName().contains("Encode");
    if (type == int.class) {
      return anyNumber();
    }
    if (type == long.class) {
      return handle;
    }
    if (random.nextInt(12) == 0) {
      return null;
    }
    if (type == String.class) {
      return encodes ? "hostile.jpg" : image.path();
    }
    if (type == byte[].class) {
      return Arrays.copyOf(image.bytes(), anyOf(image.length(), image.length(), 3, 0));
    }
    if (type.isArray()) {
      return Array.newInstance(
          type.getComponentType(), anyOf(0, 1, 3, type == double[].class ? 256 : 2, 256));
    }
    if (type == Bitmap.class) {
      return anyBitmap();
    }
    if (type == ByteBuffer.class) {
      return random.nextInt(12) == 0 ? ByteBuffer.allocate(9999) : anyBitmap().pixels().slice();
    }
    if (type == Options.class) {
      return anyOptions();
    }
    if (type == Rect.class) {
      return new Rect(anyNumber(), anyNumber(), anyNumber(), anyNumber());
    }
    if (type == BitmapFactory.Options.class) {
      BitmapFactory.Options options = platformOptions(anyOf(RGBA, RGB565), anyNumber());
      options.inBitmap = random.nextBoolean() ? anyBitmap() : null;
      return options;
    }
    return type == NalvoCodecMetadata.class ? new NalvoCodecMetadata() : anyDngOptions();
  }
}
