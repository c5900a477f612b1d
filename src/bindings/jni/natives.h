// What every file of natives starts from: the JNI names of the five classes, and the usual log.
//
// No native reads its second argument, so Java may declare any of them static or not. A native that
// meets a Java exception releases what it holds and returns with the exception pending.
#pragma once

#include <jni.h>

#include "core/export.h"
#include "core/log.h"

#define FACTORY_NATIVE(name) Java_com_nalvosoft_images_NalvoBitmapFactory_##name
#define REGION_NATIVE(name) Java_com_nalvosoft_images_NalvoBitmapRegionDecoderNative_##name
#define DNG_NATIVE(name) Java_com_nalvosoft_images_NalvoDngBitmap_##name
#define GALLERY_NATIVE(name) Java_com_tav_orvinta_gallery_decoder_NalvoCodecInterface_##name
#define GALLERY_REGION_NATIVE(name) \
  Java_com_tav_orvinta_gallery_decoder_regiondecoder_NalvoCodecRegionDecoder_##name

namespace nalvo::jni {

inline constexpr Logger kDecoderLog{"NxBitmapDecoder", LogPriority::Error};

// Java holds native records and blocks as numbers.
inline jlong toJava(const void* address) { return reinterpret_cast<intptr_t>(address); }

template <typename T>
T* fromJava(jlong address) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(address));
}

}  // namespace nalvo::jni
