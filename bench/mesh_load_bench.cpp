// Loading a large zvx2 mesh (1 M vertices of position, normal and uv, 3 M
// triangles: about 50 MB, written by the benchmark itself) onto the OpenGL
// device through the graphics server, against read() of the same file into
// memory. The file stays in the page cache, so both sides measure the work
// done on the bytes, not the disk. Both are timed in process CPU time (user
// and system, every thread), which other loads on a shared machine disturb
// far less than wall time; the wall times are printed beside. Each run (a
// round) reads the file, then loads the mesh. Prints the times and
//   RESULT meshload.ratio <load / read over the runs>       (read into fresh memory)
//   RESULT meshload.ratio.median <median of the runs' ratios>
//   RESULT meshload.ratio.least <least load / least read>
//   RESULT meshload.ratio.warm <least load / least read into memory already mapped and touched>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "resource/zresourceserver.h"

Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zd3d9server);
Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zd3d9mesh);

namespace {

const int kVertices = 1000000;
const int kTriangles = 3000000;
const int kGroups = 4;
const int kWidth = 8;  // position, normal, uv0

void Put(std::vector<char>& out, const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  out.insert(out.end(), c, c + n);
}

// Writes the mesh file; false when it cannot be written.
bool WriteMesh(const std::string& path) {
  std::vector<char> out;
  out.reserve(28 + kGroups * 24 + size_t(kVertices) * kWidth * 4 + size_t(kTriangles) * 6);
  const int header[7] = {0x5A565832, kGroups, kVertices, kWidth, kTriangles, 0, 1 | 2 | 4};
  Put(out, header, sizeof(header));
  for (int g = 0; g < kGroups; g++) {
    const int rec[6] = {g * (kVertices / kGroups), kVertices / kGroups, g * (kTriangles / kGroups),
                        kTriangles / kGroups, 0, 0};
    Put(out, rec, sizeof(rec));
  }
  for (int v = 0; v < kVertices; v++) {
    const float f[kWidth] = {float(v % 1000), float(v / 1000), float(v % 7), 0, 1, 0, float(v % 13) / 13.0f, 0.5f};
    Put(out, f, sizeof(f));
  }
  // 16-bit indices reach the first 65536 vertices; a stride keeps them scattered.
  for (int i = 0; i < kTriangles * 3; i++) {
    const uint16_t idx = uint16_t((uint32_t(i) * 7919u) & 0xffffu);
    Put(out, &idx, 2);
  }
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  return fclose(f) == 0 && ok;
}

// Process CPU time in seconds.
double Cpu() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Wall and CPU time of one operation.
struct Timing {
  double wall = 0;
  double cpu = 0;
};

// read() of the whole file into `dst`, or into fresh memory (mapped now, faulted in by the read, unmapped
// after) when `dst` is null: a loader that keeps the bytes needs new memory for them, as the device
// needs new storage for the mesh.
Timing ReadFile(const std::string& path, char* dst) {
  const double c0 = Cpu();
  const auto t0 = std::chrono::steady_clock::now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return Timing{-1, -1};
  const off_t size = lseek(fd, 0, SEEK_END);
  lseek(fd, 0, SEEK_SET);
  char* buf = dst;
  if (!buf) {
    void* m = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    buf = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
  }
  off_t done = 0;
  while (buf && done < size) {
    const ssize_t n = read(fd, buf + done, size_t(size - done));
    if (n <= 0) break;
    done += n;
  }
  close(fd);
  if (buf && buf != dst) munmap(buf, size_t(size));
  const auto t1 = std::chrono::steady_clock::now();
  if (done != size) return Timing{-1, -1};
  return Timing{zbench::Seconds(t0, t1), Cpu() - c0};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const std::string path = zbench::TempPath("zolvan_meshload_") + ".zvx2";
  if (!WriteMesh(path)) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  zKernelServer* ks = new zKernelServer;
  zLogHandler quiet;
  ks->SetLogHandler(&quiet);
  Z_ADD_MODULE(ks, zresource);
  Z_ADD_MODULE(ks, zresourceserver);
  Z_ADD_MODULE(ks, zgfxserver2);
  Z_ADD_MODULE(ks, zd3d9server);
  Z_ADD_MODULE(ks, zmesh2);
  Z_ADD_MODULE(ks, zd3d9mesh);
  zResourceServer* rs = static_cast<zResourceServer*>(ks->New("zresourceserver", "/sys/servers/resource"));
  zD3D9Server* gfx = static_cast<zD3D9Server*>(ks->New("zd3d9server", "/sys/servers/gfx"));
  gfx->SetDisplayMode(zDisplayMode2("mesh bench", zDisplayMode2::Windowed, 0, 0, 64, 64, false, true, "Icon"));
  if (!gfx->OpenDisplay()) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  std::vector<double> reads, loads, readCpu, loadCpu, warmCpu;
  std::vector<char> warm(size_t(28 + kGroups * 24) + size_t(kVertices) * kWidth * 4 + size_t(kTriangles) * 6, 1);
  ReadFile(path, warm.data());  // into the page cache
  int failures = 0;
  for (int r = 0; r < runs; r++) {
    const Timing rd = ReadFile(path, nullptr);
    reads.push_back(rd.wall);
    readCpu.push_back(rd.cpu);
    warmCpu.push_back(ReadFile(path, warm.data()).cpu);
    const double c0 = Cpu();
    const auto t0 = std::chrono::steady_clock::now();
    zMesh2* mesh = gfx->NewMesh("big");
    mesh->SetFilename(path.c_str());
    mesh->SetUsage(zMesh2::WriteOnce);
    if (!mesh->Load()) failures++;
    const auto t1 = std::chrono::steady_clock::now();
    loadCpu.push_back(Cpu() - c0);
    loads.push_back(zbench::Seconds(t0, t1));
    mesh->Release();
  }
  unlink(path.c_str());
  gfx->Release();
  rs->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
  if (failures) {
    fprintf(stderr, "the mesh did not load\n");
    return 1;
  }
  // The fastest run is the one least disturbed by the rest of the machine.
  const double read = Min(readCpu), load = Min(loadCpu);
  printf("read():    %8.2f ms CPU (least), %8.2f ms CPU, %8.2f ms wall (medians of %d)\n", read * 1e3,
         Median(readCpu) * 1e3, Median(reads) * 1e3, runs);
  printf("mesh load: %8.2f ms CPU (least), %8.2f ms CPU, %8.2f ms wall (medians of %d)\n", load * 1e3,
         Median(loadCpu) * 1e3, Median(loads) * 1e3, runs);
  printf("read() into memory already touched: %8.2f ms CPU (least)\n", Min(warmCpu) * 1e3);
  printf("median ratios: CPU %.2f, wall %.2f\n", Median(loadCpu) / Median(readCpu), Median(loads) / Median(reads));
  zbench::Rounds rounds;
  for (size_t r = 0; r < loadCpu.size(); r++) rounds.Add(loadCpu[r], readCpu[r]);
  rounds.Print("meshload");
  printf("RESULT meshload.ratio.least %.2f\n", load / read);
  printf("RESULT meshload.ratio.warm %.2f\n", load / Min(warmCpu));
  return 0;
}
