#include "vorlanx/shotrecord.h"

ShotRecord shot;
