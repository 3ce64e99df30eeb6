#include "launcher/ui/DecodedPictures.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace kv {

namespace {

struct Picture {
    bool ready = false;
    wxImage image;  // invalid when the decoding failed
};

struct Store {
    std::mutex mutex;
    std::condition_variable decoded;
    int scopes = 0;
    std::map<const void*, Picture> pictures;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Claims the picture for decoding: false when it is kept or being decoded
// already, or when no scope lives. Called under the store's lock.
bool Claim(Store& store, const void* source) {
    return store.scopes > 0 && store.pictures.try_emplace(source).second;
}

// Keeps what the claimant decoded. The decoded image's share is given up
// under the lock, where the UI thread takes its own. The claim is there:
// only its claimant removes a claim not yet ready.
void Keep(Store& store, const void* source, wxImage& image) {
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        const auto claimed = store.pictures.find(source);
        if (store.scopes == 0) {
            store.pictures.erase(claimed);  // the last scope went meanwhile
        } else {
            claimed->second.image = image;
            claimed->second.ready = true;
        }
        image = wxImage();
    }
    store.decoded.notify_all();
}

}  // namespace

DecodedPictures::DecodedPictures() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    ++store.scopes;
}

DecodedPictures::~DecodedPictures() {
    Store& store = TheStore();
    std::unique_lock<std::mutex> lock(store.mutex);
    if (--store.scopes > 0)
        return;
    // Pictures still being decoded are left to their claimant, who sees the
    // scopes gone and drops the result.
    for (auto picture = store.pictures.begin(); picture != store.pictures.end();) {
        if (picture->second.ready)
            picture = store.pictures.erase(picture);
        else
            ++picture;
    }
}

wxImage DecodedPictures::Find(const void* source, const std::function<wxImage()>& decode) {
    Store& store = TheStore();
    std::unique_lock<std::mutex> lock(store.mutex);
    for (;;) {
        if (Claim(store, source))
            break;
        const auto kept = store.pictures.find(source);
        if (kept == store.pictures.end())
            return decode();  // no scope: nothing is kept
        if (kept->second.ready)
            return kept->second.image;
        store.decoded.wait(lock);
    }
    lock.unlock();
    wxImage image = decode();
    const wxImage result = image;
    Keep(store, source, image);
    return result;
}

void DecodedPictures::Prepare(const void* source, const std::function<wxImage()>& decode) {
    Store& store = TheStore();
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        if (!Claim(store, source))
            return;
    }
    wxImage image = decode();
    Keep(store, source, image);
}

}  // namespace kv
