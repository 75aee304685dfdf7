// The sky component's cloud textures: the integer noise, its smoothing, the
// octaves' fading layers and their 32 x 32 A8 textures, and the render
// target "DynamicClouds" they are drawn into.
#include <cstdio>
#include <cstring>

#include "entity/jskycomponent.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/ztexture2.h"
#include "kernel/ztypes.h"
#include "scene/zshapenode.h"

// Counts the octaves a cloud size needs: one for 32, plus one for each doubling still below size,
// capped at NumOctaves. For 1024 the loop passes 32, 64, 128, 256 and 512, giving 6. A size
// between powers, such as 100, rounds up to 3.
int jSkyComponent::NumOctavesOf(unsigned int size) {
  int n = 1;
  for (unsigned int s = 32; s < size && n < NumOctaves; s <<= 1) n++;
  return n;
}

// Hashes a lattice point into a float in (-1, 1]: the masked 31-bit value v is divided by 2^30,
// which gives [0, 2), and is then taken from 1. The same x and y always give the same value, so a
// layer can be rebuilt from its seed alone.
float jSkyComponent::NoiseValue(int x, int y) {
  // 32-bit wrap-around arithmetic, done unsigned.
  uint32_t k = (uint32_t)x + 57u * (uint32_t)y;
  k = (k << 13) ^ k;
  const uint32_t v = (k * (k * k * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
  return 1.0f - (float)v / 1073741824.0f;
}

// A 3 x 3 blur that wraps at the edges, so the tiled texture shows no seam. The centre weighs 1/4,
// each side 1/8 and each corner 1/16, which sum to 1. Each sum is shifted before the terms are
// added, so the low bits of small inputs are lost.
void jSkyComponent::SmoothNoise(const unsigned int* src, unsigned int* dst, int width, int height) {
  for (int r = 0; r < height; r++) {
    // Wrapped neighbours: row 0's up is height - 1. Adding height before the % keeps the operand
    // non-negative.
    const int up = (r + height - 1) % height, down = (r + 1) % height;
    for (int c = 0; c < width; c++) {
      const int left = (c + width - 1) % width, right = (c + 1) % width;
      const unsigned int corners =
          src[up * width + left] + src[up * width + right] + src[down * width + left] + src[down * width + right];
      const unsigned int sides = src[up * width + c] + src[down * width + c] + src[r * width + left] + src[r * width + right];
      dst[r * width + c] = (corners >> 4) + (src[r * width + c] >> 2) + (sides >> 3);
    }
  }
}

void jSkyComponent::NoiseTextureName(int i, char* buf, int bufSize) { snprintf(buf, (size_t)bufSize, "DynamicCloudsNoise%d", i); }

// Fills noiseScratch with noise bytes shifted by seed on both axes, then smooths them into layer.
// noiseScratch is shared scratch space, so the result is kept only in layer.
void jSkyComponent::GenerateLayer(unsigned int* layer, int seed) {
  for (int y = 0; y < NoiseSize; y++) {
    for (int x = 0; x < NoiseSize; x++) {
      this->noiseScratch[y * NoiseSize + x] = NoiseByte(NoiseValue(x + seed, y + seed));
    }
  }
  SmoothNoise(this->noiseScratch, layer, NoiseSize, NoiseSize);
}

// Makes the dynamic A8 noise textures for octaves first to last - 1 that do not exist yet. A slot
// whose creation fails stays null, and UpdateClouds then logs it on every call. Only the
// description is set here; the storage comes from Load in UpdateClouds.
void jSkyComponent::CreateNoiseTextures(int first, int last) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  for (int i = first; i < last; i++) {
    if (this->noiseTextures[i]) continue;
    char name[32];
    NoiseTextureName(i, name, sizeof(name));
    zTexture2* tex = gfx->NewTexture(name);
    if (!tex) {
      z_printf("jSkyComponent: the graphics server made no texture '%s'\n", name);
      continue;
    }
    tex->SetUsage(zTexture2::CreateEmpty | zTexture2::Dynamic);
    tex->SetType(zTexture2::TEXTURE_2D);
    tex->SetWidth(NoiseSize);
    tex->SetHeight(NoiseSize);
    tex->SetDepth(1);
    tex->SetFormat(zTexture2::A8);
    this->noiseTextures[i] = tex;
  }
}

void jSkyComponent::SetCloudSize(int size) {
  bool ok = false;
  // Accepts exactly 32, 64, 128 and so on up to 4096, eight values in all. Any other size,
  // including 0 and negatives, leaves cloudSize unchanged.
  for (int s = 32; s <= 4096; s <<= 1) ok = ok || (s == size);
  if (!ok) {
    z_printf("jSkyComponent::SetCloudSize() - Error: Input size must be between 32 and 4096, and conform to the equation 32 * 2^X.  Call ineffective.\n");
    return;
  }
  this->cloudSize = (unsigned int)size;
  // Textures exist only once the component is initialised; Init makes those of the size set by then.
  // Those not made yet; a smaller size makes none.
  if (this->refSkyShapeNode.isvalid()) CreateNoiseTextures(0, NumOctavesOf(this->cloudSize));
  // largestCloudSize only grows, so the textures Init makes cover every size set before it.
  if (this->cloudSize > this->largestCloudSize) this->largestCloudSize = this->cloudSize;
}

// Runs on each AI pass. It resizes the render target to cloudSize, advances each octave's
// crossfade by the elapsed game time d, and uploads the blended layer into that octave's noise
// texture for the generator node, whose amplitude is cloudiness.
void jSkyComponent::UpdateClouds(float d, float cloudiness) {
  zTexture2* target = this->refCloudsTexture.getunsafe();
  // A target lost with the device comes back by itself when the device is restored.
  if (target && zResource::Lost != target->GetState() &&
      (target->IsUnloaded() || target->GetWidth() != this->cloudSize || target->GetHeight() != this->cloudSize)) {
    // A size change takes effect by unloading the target and loading it again with the new width
    // and height.
    target->Unload();
    target->SetWidth((unsigned short)this->cloudSize);
    target->SetHeight((unsigned short)this->cloudSize);
    if (!target->Load()) z_printf("jSkyComponent::UpdateClouds() - the render target 'DynamicClouds' could not be made\n");
  }
  zShapeNode* gen = this->refCloudsGenShapeNode.getunsafe();
  if (!gen) return;
  // The four vector params are zeroed first, so octaves at or beyond n, which the loop never
  // reaches, read as scale 0.
  const vector4 zero(0, 0, 0, 0);
  gen->SetVector(zShaderState::MatDiffuse, zero);
  gen->SetVector(zShaderState::MatAmbient, zero);
  gen->SetVector(zShaderState::MatSpecular, zero);
  gen->SetVector(zShaderState::SampleWeights, zero);
  gen->SetFloat(zShaderState::Amplitude, cloudiness);

  static const zShaderState::Param texParams[NumOctaves] = {
      zShaderState::DiffMap0,  zShaderState::DiffMap1,  zShaderState::DiffMap2,  zShaderState::DiffMap3,
      zShaderState::NoiseMap0, zShaderState::NoiseMap1, zShaderState::NoiseMap2, zShaderState::NoiseMap3};
  static const zShaderState::Param vecParams[NumOctaves / 2] = {zShaderState::MatDiffuse, zShaderState::MatAmbient,
                                                                 zShaderState::MatSpecular, zShaderState::SampleWeights};
  const int n = NumOctavesOf(this->cloudSize);
  vector4 scales(0, 0, 0, 0);
  for (int i = 0; i < n; i++) {
    // Lower octaves fade more slowly. With n = 6 the step is d * 800 / 128 = 6.25d for i = 0, and
    // d * 800 / 4 = 200d for i = 5.
    const float step = d / (float)(1u << (n - i + 1)) * 800.0f;
    // The previous octave, wrapping round: octave 0 takes its seed from octave n - 1.
    const int p = (i == 0) ? n - 1 : i - 1;
    if (this->octaveRising[i]) {
      this->octaveFade[i] += step;
      if (this->octaveFade[i] >= 1.0f) {
        this->octaveFade[i] = 1.0f;
        this->octaveRising[i] = false;
        // At fade 1, layer 0 has weight 0, so it is rebuilt while invisible and nothing pops. Its
        // seed comes from the neighbour octave's fade.
        GenerateLayer(this->noiseLayers[i][0], (int)(this->octaveFade[p] * 5000.0f));
      }
    } else {
      this->octaveFade[i] -= step;
      if (this->octaveFade[i] <= 0.0f) {
        this->octaveFade[i] = 0.0f;
        this->octaveRising[i] = true;
        // In the same way, at fade 0 layer 1 is invisible and is the layer replaced.
        GenerateLayer(this->noiseLayers[i][1], (int)(this->octaveFade[p] * 2500.0f));
      }
    }

    zTexture2* tex = this->noiseTextures[i];
    char name[32];
    NoiseTextureName(i, name, sizeof(name));
    if (!tex) {
      z_printf("jSkyComponent::UpdateClouds() - noise texture '%s' does not exist\n", name);
      continue;
    }
    // Held for this pass; every exit below releases it.
    tex->AddRef();
    // A created-empty texture is usable in the Empty state; load what is not loaded.
    if (tex->IsUnloaded() && !tex->Load()) {
      z_printf("jSkyComponent::UpdateClouds() - noise texture '%s' could not be made\n", name);
      tex->Release();
      continue;
    }
    // While the device is lost the texture has no storage: written again after the restore.
    if (zResource::Lost == tex->GetState()) {
      tex->Release();
      continue;
    }
    // Sets where each texel's byte goes. A8 uses one byte per texel. A8R8G8B8 uses four and writes
    // only byte 3 of each.
    int bpp = 0, channel = 0;
    if (zTexture2::A8 == tex->GetFormat()) {
      bpp = 1;
    } else if (zTexture2::A8R8G8B8 == tex->GetFormat()) {
      bpp = 4;
      channel = 3;
    } else {
      z_input_error("jSkyComponent::UpdateClouds() - Error: returned noise texture '%s' was of an unexpected format.\n", name);
    }
    zTexture2::LockInfo info;
    // Rows are addressed by surfPitch rather than NoiseSize * bpp, because the pitch the lock
    // returns can be wider than the row.
    if (tex->Lock(zTexture2::WriteOnly, 0, info) && info.surfPointer) {
      unsigned char* bytes = static_cast<unsigned char*>(info.surfPointer);
      const float fade = this->octaveFade[i];
      for (int y = 0; y < NoiseSize; y++) {
        for (int x = 0; x < NoiseSize; x++) {
          // A linear crossfade. Fade 0 shows only layer 0 and fade 1 only layer 1; fade 0.25 is
          // 3/4 of layer 0 plus 1/4 of layer 1.
          const float v = (float)this->noiseLayers[i][0][y * NoiseSize + x] * (1.0f - fade) +
                          (float)this->noiseLayers[i][1][y * NoiseSize + x] * fade;
          bytes[y * info.surfPitch + x * bpp + channel] = (unsigned char)(int)v;
        }
      }
      tex->Unlock(0);
    } else {
      z_printf("jSkyComponent::UpdateClouds() - noise texture '%s' could not be locked\n", name);
    }
    // Binding the same name again would make the node reload its resources.
    const char* bound = gen->GetTexture(texParams[i]);
    if (!bound || 0 != strcmp(bound, name)) gen->SetTexture(texParams[i], name);

    // Octave i gets scale 2^i and weight 1/2^(i+1); for example, i = 2 gives scale 4 and weight
    // 1/8.
    const float scale = (float)(1u << i), inv = 1.0f / (float)(1u << (i + 1));
    // Two octaves share one vector. An even i writes x and y and clears z and w; an odd i fills z
    // and w, so octaves 2 and 3 both land in vecParams[1].
    if (0 == (i & 1)) {
      scales = vector4(scale, inv, 0.0f, 0.0f);
    } else {
      scales.z = scale;
      scales.w = inv;
    }
    gen->SetVector(vecParams[i / 2], scales);
    tex->Release();
  }
}
