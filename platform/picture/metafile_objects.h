// The metafile player's object table: pens, brushes, fonts and regions that
// records create and then select or delete by index, and the stock objects
// of enhanced files. Depends on metafile_state.h.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/picture/metafile_state.h"

namespace platform::picture::detail {

struct Object {
  enum class Kind { Empty, Pen, Brush, Font, Region, Other };
  Kind kind = Kind::Empty;
  PenDesc pen;
  BrushDesc brush;
  LOGFONTA font{};
  bool region_empty = true;
  DBox region;  // bounding box, in the units the format gives it
};

// Objects by index: enhanced files name the index; classic files take the
// lowest free one, of at most 65535.
class ObjectTable {
 public:
  Object* Slot(std::uint32_t index) { return &objects_[index]; }
  bool Has(std::uint32_t index) const { return objects_.count(index) != 0; }
  int FreeSlot();  // lowest empty index (classic files), -1 when full
  // Empties a slot; with `reuse`, a classic index goes back to the free ones.
  void Delete(std::uint32_t index, bool reuse);

 private:
  std::map<std::uint32_t, Object> objects_;
  std::vector<std::uint32_t> freed_;  // min-heap of freed classic slots
  std::uint32_t next_slot_ = 0;       // classic slots below this were handed out
};

// An enhanced file's stock object (the index less its high bit); an empty
// object for numbers that name none.
Object StockObject(std::uint32_t which);

}  // namespace platform::picture::detail
