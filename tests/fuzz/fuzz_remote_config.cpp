// The remote configuration's two readers of outside text: a fetched document and the copy of
// the values kept in the data folder ("remote-config.json"). The first byte picks which.
#include "FuzzSupport.h"
#include "services/remoteconfig/ConfigDocument.h"
#include "services/remoteconfig/ConfigStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace services::remoteconfig;
    if (size == 0) return 0;
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    if (data[0] & 1) {
        const DocumentResult document = ParseDocument(text);
        fuzz::Require(document.parameters.has_value() == document.error.empty(),
                      "a document is read or says why not");
    } else {
        const LoadResult loaded = ParseStore(text, "fuzz");
        fuzz::Require(loaded.unreadable == !loaded.error.empty(),
                      "a kept copy is read or is unreadable");
    }
    return 0;
}
