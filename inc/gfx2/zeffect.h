/*
  zEffect: the engine's own effect format, loaded, compiled and run on the
  graphics device (platform/zpdevice.h). zD3D9Shader wraps one zEffect; the
  drawing code never sees this class directly.

  An effect file is an XML document (data/shaders/README.md describes it):
  parameters (name, type, array size, shared or not, annotations, default
  value), GLSL code shared by all programs, techniques made of passes, each
  pass with its render states and its GLSL 330 vertex and fragment bodies,
  and includes of further effect files. Every pass becomes one zpProgram:
  the effect writes "#version 330 core", a uniform for each parameter and
  the shared code in front of the pass's bodies. The plain float values only
  a pass's vertex body names lie in one vec4 array of its vertex stage
  (PackedArrayName), each under its own name through a #define and a view
  of the program (zpProgram::AddView), so that the values changed between
  two draws go to the device in one call.

      zEffectPool* pool = zEffectPool::Instance();
      zEffect fx;
      std::string err;
      if (!fx.Load("shaders:shape.fx", device, pool, &err)) z_printf("%s\n", err.c_str());
      int p = fx.FindParameter("MatDiffuse");
      fx.SetFloats(p, color, 4);
      int n = fx.Begin(0);          // 0 saves what the technique touches; 7 saves nothing
      for (int i = 0; i < n; i++) {
        fx.BeginPass(i);            // program, uniforms, textures, render states
        ... draw; after setting values: fx.CommitChanges(); draw ...
        fx.EndPass();
      }
      fx.End();                     // restores what Begin saved

  Values live in slots. A shared parameter's slot belongs to the pool and is
  the same object in every effect that declares the parameter shared, so a
  value set through one effect reaches the others at their next BeginPass or
  CommitChanges. Each slot carries a version number; a pass uploads a uniform
  only when the slot's version moved since its last upload, and after its
  first upload only the words ever set (a palette of 20 joints in an array
  of 72 sends 20).

  A shared slot also counts its readers: the loaded effects whose programs
  or pass states read it. The graphics server leaves a shared value that no
  program reads unset (a matrix inverse per shape saved) and installs a
  refresher on the pool that sets whatever it left out; the pool calls it
  when a slot gains its first reader and before GetSlot shows a shared slot.

  Render states take constants or a parameter's current value ("$Name"),
  read at BeginPass and CommitChanges. A parameter is used when a program of
  the effect has it as an active uniform or a pass state reads it; a shared
  parameter always counts as used, since every effect of the pool sees it.

  Batched draws: a pass may name a batch size (`<pass batch="64">`): draws
  of the pass that differ only in the packed values a shape's own transform
  gives (its model matrices, ModelEyePos, ModelLightPos) may then go to the
  device as one instanced draw of up to that many; every other value must
  be the same for the whole batch. The pass has a second program for that,
  made at its first batch, which reads those per-shape values from
  per-instance vertex attributes at locations its vertex body leaves free
  (the highest first) and the rest from the packed array as usual. The
  graphics server asks CommitsOnlyVertexValues before it commits a further
  draw into a pending batch, takes each draw's block from GetVertexValues
  after the commit, compares the shared elements (GetBatchForm) and draws
  the batch with MakeBatchProgram's program:

      if (pending && fx.CommitsOnlyVertexValues()) {
        fx.CommitChanges();                     // only the packed values move
        copy fx.GetVertexValues(...) into the batch;
      }

  A pass whose batched program does not link draws its batches one by one.

  Textures: a texture parameter holds a resource; the device texture behind
  it comes from a resolver function that the texture module installs
  (SetTextureResolver); without one, texture parameters bind nothing.

  Main thread only.
*/
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/zref.h"
#include "platform/zpdevice.h"
#include "resource/zresource.h"

class TiXmlElement;

// The value of one parameter, possibly shared through the pool. What a pass
// reads at every commit lies in the slot's first cache line: the version,
// the stale flag and the first words of the value (a whole float4); values
// up to a matrix stay inside the slot, longer arrays live on the heap.
struct alignas(64) zEffectSlot {
  // Parameter types of the format.
  enum Kind : int { Bool = 0, Int, Float, Float2, Float3, Float4, Float4x4, Texture, TextureCube, NumKinds };
  // Words kept inside the slot (a float4x4).
  static constexpr int InlineWords = 16;

  uint64_t version = 0;           // moves at each change
  uint32_t* words = inlineWords;  // floats or ints, elements one after another
  int numWords = 0;               // words of the value
  int setWords = 0;               // words from the start ever set (the rest hold their defaults)
  Kind kind = Float;
  int arraySize = 1;              // elements (1 for a plain value)
  int readers = 0;                // loaded effects that read this shared slot
  bool stale = false;             // a shared value the graphics server holds newer: refreshed before it is read
  uint32_t inlineWords[InlineWords] = {};
  std::unique_ptr<uint32_t[]> heapWords;
  zRef<zResource> texture;        // Texture, TextureCube

  zEffectSlot() = default;
  zEffectSlot(const zEffectSlot&) = delete;
  zEffectSlot& operator=(const zEffectSlot&) = delete;
  // Makes room for `n` words of value, all zero.
  void Allocate(int n);
  // 4-byte words of one element of `kind`.
  static int WordsOf(Kind k);
  // The kind named by a format type name ("float4", ...), or NumKinds.
  static Kind KindOf(const char* name);
  // The format type name of a kind.
  static const char* NameOf(Kind k);
  // True for Bool and Int (integer words).
  static bool IsInteger(Kind k) { return k == Bool || k == Int; }
  // True for the texture kinds.
  static bool IsTexture(Kind k) { return k == Texture || k == TextureCube; }
  // Marks the slot changed.
  void Touch() { this->version++; }
  // Stores up to `count` floats from element 0 (integer kinds take their integer form) and moves the
  // version when a word changed (inline: a matrix per shape is set through here).
  void SetFloats(const float* values, int count) {
    const int n = count < this->numWords ? count : this->numWords;
    if (n <= 0) return;
    if (IsInteger(this->kind)) {
      this->SetIntegerFloats(values, n);
      return;
    }
    if (n > this->setWords) this->setWords = n;
    this->stale = false;
    if (zpStoreWords(this->words, values, n)) this->Touch();
  }
  // SetFloats of exactly N floats (a float4 or a matrix per shape): a float slot holding at least N words
  // compares and stores them as whole blocks; other slots take SetFloats.
  template <int N>
  void SetFloatBlock(const float* values) {
    if (IsInteger(this->kind) || this->numWords < N) {
      this->SetFloats(values, N);
      return;
    }
    if (N > this->setWords) this->setWords = N;
    this->stale = false;
    if (0 != std::memcmp(this->words, values, N * sizeof(float))) {
      std::memcpy(this->words, values, N * sizeof(float));
      this->Touch();
    }
  }
  // SetFloats for Bool and Int slots.
  void SetIntegerFloats(const float* values, int n);
};

// Sets the shared values a graphics server left out because nothing read them.
typedef void (*zEffectRefresher)(void* context);

// The shared parameters of every effect, by name.
class zEffectPool {
 public:
  // The process-wide pool.
  static zEffectPool* Instance();
  // The slot of shared parameter `name`; made (with `defaults` when given) when absent;
  // null with a reason when it exists with another kind or array size.
  std::shared_ptr<zEffectSlot> Acquire(const std::string& name, zEffectSlot::Kind kind, int arraySize,
                                       const std::vector<uint32_t>* defaults, std::string* error);
  // The slot of a shared parameter some effect holds, or null.
  std::shared_ptr<zEffectSlot> Find(const std::string& name);
  // Number of shared parameters that some effect still holds.
  int GetNumLive();
  // Installs the refresher (null: none); `context` is handed to it.
  void SetRefresher(zEffectRefresher fn, void* context);
  // True when `context` is the installed refresher's.
  bool HasRefresher(void* context) const { return this->refresher && this->refresherContext == context; }
  // Runs the refresher, if any.
  void Refresh() const;
  // Moves whenever an effect of the pool loads or unloads (the readers may have changed).
  uint64_t GetReadersVersion() const { return this->readersVersion; }
  // Notes that readers may have changed.
  void TouchReaders() { this->readersVersion++; }

 private:
  uint64_t readersVersion = 1;  // read at every draw: first
  zEffectRefresher refresher = nullptr;
  void* refresherContext = nullptr;
  std::map<std::string, std::weak_ptr<zEffectSlot>> slots;
};

// Maps a texture resource to the device texture it holds (null when it has none).
typedef zpTexture* (*zEffectTextureResolver)(zResource* texture);

class zEffect {
 public:
  // Begin flags (the values the engine's callers pass).
  enum BeginFlags : unsigned {
    DontSaveState = 1,         // render states
    DontSaveShaderState = 2,   // the program
    DontSaveSamplerState = 4,  // textures and sampler states of the units the effect binds
  };

  // An empty, unloaded effect.
  zEffect();
  // Deletes the programs, drops the slots.
  ~zEffect();
  zEffect(const zEffect&) = delete;
  zEffect& operator=(const zEffect&) = delete;

  // Reads, parses and compiles the effect file `fileName` (assigns allowed); false with a reason in `error`.
  bool Load(const char* fileName, zpDevice* device, zEffectPool* pool, std::string* error);
  // Same from text in memory; includes are looked up by name, then in `baseDir`.
  bool LoadFromText(const char* text, const char* baseDir, zpDevice* device, zEffectPool* pool, std::string* error);
  // Deletes programs and drops everything loaded (an active Begin is ended first).
  void Unload();
  // True after a successful Load.
  bool IsLoaded() const { return this->loaded; }
  // Forces every value to be uploaded again at the next pass (after a device loss).
  void Invalidate();

  // Number of parameters (includes merged).
  int GetNumParameters() const { return int(this->params.size()); }
  // Index of parameter `name` (exact), or -1.
  int FindParameter(const char* name) const;
  // Name of parameter `i`.
  const char* GetParameterName(int i) const;
  // Kind of parameter `i`.
  zEffectSlot::Kind GetParameterKind(int i) const;
  // Array size of parameter `i` (1 for plain values).
  int GetParameterArraySize(int i) const;
  // True when parameter `i` lives in the pool.
  bool IsParameterShared(int i) const;
  // True when a program has parameter `i` as an active uniform, a pass state reads it, or it is shared.
  bool IsParameterUsed(int i) const;
  // True when a program or pass state of this effect reads parameter `i`, or, for a shared one, of any loaded effect.
  bool IsParameterRead(int i) const;
  // True when a program or pass state of this effect itself reads parameter `i` (shared or not).
  bool ReadsParameter(int i) const { return i >= 0 && i < this->GetNumParameters() && this->params[size_t(i)].used; }
  // The text of annotation `name` of parameter `i`, or null.
  const char* GetAnnotation(int i, const char* name) const;
  // The value slot of parameter `i` (a shared one refreshed first).
  const zEffectSlot* GetSlot(int i) const;
  // The slot to set parameter `i`'s value through, or null for a bad index or a texture.
  zEffectSlot* GetValueSlot(int i);

  // Sets bools (as ints) of parameter `i` from element 0; false on a bad index or kind.
  bool SetInts(int i, const int* values, int count);
  // Sets floats of parameter `i` from element 0; false on a bad index or kind.
  bool SetFloats(int i, const float* values, int count);
  // Sets the texture of parameter `i` (null: none); false on a bad index or kind.
  bool SetTexture(int i, zResource* texture);

  // Number of techniques.
  int GetNumTechniques() const { return int(this->techniques.size()); }
  // Index of technique `name` (exact), or -1.
  int FindTechnique(const char* name) const;
  // Name of technique `i`.
  const char* GetTechniqueName(int i) const;
  // Selects technique `i`; false on a bad index or inside Begin.
  bool SetTechnique(int i);
  // The current technique (0 after loading).
  int GetTechnique() const { return this->curTechnique; }
  // Number of passes of technique `i`.
  int GetNumPasses(int i) const;
  // The program of pass `pass` of technique `tech`, or null.
  zpProgram* GetProgram(int tech, int pass) const;

  // Starts the current technique, saving device state unless `flags` says not to; the number of passes (0 on failure).
  int Begin(unsigned flags);
  // Applies pass `pass`: program, values, textures, render states.
  bool BeginPass(int pass);
  // Sends values and parameter-driven states changed since BeginPass.
  void CommitChanges();
  // Ends the pass.
  void EndPass();
  // Ends the technique and restores the state Begin saved.
  void End();
  // True between Begin and End.
  bool IsActive() const { return this->active; }

  // The draws the current pass can merge into one instanced draw (1: none; also outside a pass).
  int GetBatchLimit() const { return this->pass ? this->pass->batch : 1; }
  // True when a commit now would send nothing but packed vertex values: the pass's program is current,
  // no render state, texture or other uniform would change, and the pass can batch.
  bool CommitsOnlyVertexValues();
  // The current pass's packed values as the program holds them (after a commit): the array's uniform index
  // in `program`, its words of one draw in `words`; null outside a batching pass.
  const uint32_t* GetVertexValues(zpProgram*& program, int& uniform, int& words) const;
  // How the current pass draws batches: packed element elements[i] goes per instance to the vertex attribute
  // at locations[i]; the other elements (shared) are read from the packed array and must be equal for the
  // whole batch. The batched program (once made) takes every uniform of the pass's own program that it
  // has, the packed array included (pairs of uniform indices, own first). Null when the pass does not batch.
  struct BatchForm {
    zpProgram* program = nullptr;
    std::vector<int> elements;
    std::vector<int> locations;
    std::vector<int> shared;
    std::vector<std::pair<int, int>> uniforms;
  };
  const BatchForm* GetBatchForm() const;
  // Makes the current pass's batched program at the first ask; null when the pass does not batch or the
  // program does not link (logged once).
  zpProgram* MakeBatchProgram();

  // The vec4 array of a pass's program that holds the float values only its vertex stage reads.
  static constexpr const char* PackedArrayName = "zfxVertexValues";

  // Installs the function that finds the device texture of a texture resource.
  static void SetTextureResolver(zEffectTextureResolver fn);
  // The installed resolver, or null (inline: read at every commit of a pass with textures).
  static zEffectTextureResolver GetTextureResolver() { return textureResolver; }

 private:
  struct Param {
    std::string name;
    bool shared = false;
    std::vector<std::pair<std::string, std::string>> annotations;
    std::vector<std::pair<zpSS, uint32_t>> samplerStates;
    std::shared_ptr<zEffectSlot> slot;
    bool used = false;
    bool counted = false;  // counted among the shared slot's readers
  };
  struct StateSet {
    zpRS state;
    uint32_t value = 0;
    int param = -1;        // reads this parameter's value when >= 0
  };
  // A state of a pass read from a parameter: what a commit checks, in one record.
  struct ParamState {
    zEffectSlot* slot;     // the parameter's slot (its Param holds it alive)
    uint64_t readAt = 0;   // the slot's version when the state was last applied
    int state;             // index into the pass's states
  };
  // A uniform of a pass's program and the slot it takes its value from (read at every commit: kept small).
  struct UniformBinding {
    zEffectSlot* slot;       // the parameter's slot (its Param holds it alive)
    uint64_t uploaded = 0;   // slot version last sent (0: never)
    int uniform;             // index in the program
    bool packed = false;     // a view of the packed array of vertex values
  };
  // A sampler of a pass's program and the texture unit it reads.
  struct TextureBinding {
    zEffectSlot* slot;
    int param;
    int unit;
    zpTexture* bound = nullptr;  // the device texture last bound to the unit with the sampler states ...
    uint64_t boundAt = 0;        // ... at this texture state version of the device (0: not yet)
  };
  struct Pass {
    zpProgram* program = nullptr;
    uint64_t statesAt = 0;  // the device's render state version after the states were last applied (0: never)
    std::vector<UniformBinding> uniforms;
    std::vector<TextureBinding> textures;
    std::vector<ParamState> paramStates;  // the states read from parameters
    std::vector<StateSet> states;
    int batch = 1;            // draws one instanced draw may merge: as asked by the file, then as compiled
    int packedElements = 0;   // vec4 elements of one draw's packed values
    int packedUniform = -1;   // the packed array's index in the program (-1: none active)
    bool batchFailed = false;           // the batched program did not link (logged once)
    BatchForm batchForm;                // its element lists are set at compile, its program by MakeBatchProgram
    std::string batchVertex;            // the batched program's sources
    std::string batchFragment;
    std::string name;
    std::string vertex;
    std::string fragment;
  };
  struct Technique {
    std::string name;
    std::vector<Pass> passes;
  };
  struct ParseContext;

  // Parses one effect document (top level or include) into the effect.
  bool ParseDocument(ParseContext& ctx, const char* text, const std::string& source, int depth);
  // Parses a <parameter> element.
  bool ParseParameter(ParseContext& ctx, TiXmlElement* elm, const std::string& source);
  // Parses a <technique> element.
  bool ParseTechnique(ParseContext& ctx, TiXmlElement* elm, const std::string& source);
  // Parses a <state> element of a pass.
  bool ParseState(ParseContext& ctx, TiXmlElement* elm, StateSet& out, const std::string& source);
  // Reads an include through the file server (by name, then in the base folder).
  bool ReadInclude(ParseContext& ctx, const char* name, std::string& text, std::string& path);
  // Compiles every pass and binds its uniforms.
  bool Compile(std::string* error);
  // True when parameter `p` goes into the packed array of `pass`: a plain float value only its vertex body names.
  bool IsPackable(const Pass& pass, const Param& p) const;
  // The value a parameter-driven state takes now.
  uint32_t StateValue(const StateSet& s) const;
  // Sends changed values of a pass to its program and binds its textures.
  void Upload(Pass& pass, bool all);
  // Sets the pass's render states (only those that differ from the device's).
  void ApplyStates(Pass& pass);

  // The installed texture resolver (constant-initialised: no guard per read).
  static constinit inline zEffectTextureResolver textureResolver = nullptr;

  // What a commit reads first.
  zpDevice* device = nullptr;
  zEffectPool* pool = nullptr;
  Pass* pass = nullptr;  // the pass between BeginPass and EndPass
  std::vector<zEffectSlot*> slots;  // each parameter's slot, by index (what the setters read)
  bool active = false;
  bool loaded = false;
  int curTechnique = 0;
  unsigned beginFlags = 0;
  std::string code;  // GLSL shared by every program (after the uniforms)
  std::vector<Param> params;
  std::vector<Technique> techniques;
  std::map<std::string, std::string> namedShaders;  // <shader name=...> bodies
  std::vector<std::pair<zpRS, uint32_t>> savedStates;
  zpProgram* savedProgram = nullptr;
  std::vector<std::pair<int, zpTexture*>> savedTextures;
  std::vector<std::pair<int, std::vector<uint32_t>>> savedSamplers;
};
