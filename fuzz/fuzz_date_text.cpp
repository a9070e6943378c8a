// The date text of "LastPlay", read in a few cultures; a date that reads formats again.
#include "engine/prefs/date_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sr;
    static const std::vector<DateTextCulture> cultures = [] {
        std::vector<DateTextCulture> v{DateTextCulture::current()};
        for (const char* name : {"en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", "ar_EG.UTF-8"})
            if (auto c = DateTextCulture::named(name)) v.push_back(*c);
        return v;
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& c : cultures)
        if (auto t = c.parse(text)) (void)c.parse(c.format(*t));
    return 0;
}
