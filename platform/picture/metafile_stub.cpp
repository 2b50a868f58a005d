// Placeholder until the metafile player lands: reads nothing.
#include "platform/picture/metafile.h"

namespace platform::picture {

struct Metafile {};

bool LooksLikeMetafile(const std::uint8_t*, std::size_t) { return false; }
std::shared_ptr<const Metafile> ParseMetafile(const std::uint8_t*, std::size_t) { return nullptr; }
SIZE MetafileSize(const Metafile&) { return SIZE{0, 0}; }
int PlayMetafile(const Metafile&, HDC, const RECT&) { return 0; }

}  // namespace platform::picture
