#pragma once
// A hit area of the vacuum's tip; it behaves exactly like any other target area.

#include "gameplay/TargetEntity.h"

class VacuumTarget : public TargetEntity {};
