#pragma once

#include "core/service_answer.h"

// The promotions query's answer: whether promotions are on. Exactly "1", with nothing around it,
// means they are; the status is not looked at.
ServiceAnswer<bool> readPromotionsAnswer(const HttpResult& result);
