#include "vorlanx/shotrecord.h"

namespace vorlanx {

ShotRecord shot;

} // namespace vorlanx
