#include "tasks/VacuumTarget.h"
