/*
 * Every LocalAlloc block lives in one map under g_mu, keyed by the HLOCAL handed back. A fixed
 * block's handle is its own address; a movable block's handle is a number counted up from 0x50000
 * in steps of 8. LocalLock, LocalUnlock, LocalSize and freeLocalBlock all look the handle up
 * there, so a value the map does not hold gives null, FALSE, 0 or false.
 */
#include "platform/win/LocalMemory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct Block {
    void* data;
    SIZE_T size;
    int locks;
};

std::mutex g_mu;
std::map<HLOCAL, Block>* g_blocks = new std::map<HLOCAL, Block>();
uintptr_t g_next = 0x50000;

// Blocks of more than 256 MiB are refused, like a stand-in for an exhausted local heap.
constexpr SIZE_T kLimit = SIZE_T(256) << 20;

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kLimit) return nullptr;
    // A zero-byte request still allocates one byte, so there is a real pointer to key and free,
    // while LocalSize still reports 0.
    void* data = std::malloc(bytes ? bytes : 1);
    if (!data) return nullptr;
    if (flags & LMEM_ZEROINIT) std::memset(data, 0, bytes ? bytes : 1);
    if ((flags & LMEM_MOVEABLE) == 0) {
        std::lock_guard lk(g_mu);
        (*g_blocks)[data] = Block{data, bytes, 0};
        return data;
    }
    std::lock_guard lk(g_mu);
    HLOCAL h = reinterpret_cast<HLOCAL>(g_next);
    g_next += 8;
    (*g_blocks)[h] = Block{data, bytes, 0};
    return h;
}

LPVOID LocalLock(HLOCAL memory) {
    std::lock_guard lk(g_mu);
    auto it = g_blocks->find(memory);
    if (it == g_blocks->end()) return nullptr;
    ++it->second.locks;
    return it->second.data;
}

BOOL LocalUnlock(HLOCAL memory) {
    std::lock_guard lk(g_mu);
    auto it = g_blocks->find(memory);
    if (it == g_blocks->end() || it->second.locks == 0) return FALSE;
    // TRUE only while the block stays locked after this unlock: after two locks, the first unlock
    // gives TRUE and the second gives FALSE.
    return --it->second.locks > 0 ? TRUE : FALSE;
}

bool vantu::win::freeLocalBlock(HLOCAL memory) {
    std::lock_guard lk(g_mu);
    auto it = g_blocks->find(memory);
    if (it == g_blocks->end()) return false;
    std::free(it->second.data);
    g_blocks->erase(it);
    return true;
}

SIZE_T LocalSize(HLOCAL memory) {
    std::lock_guard lk(g_mu);
    auto it = g_blocks->find(memory);
    return it == g_blocks->end() ? 0 : it->second.size;
}
