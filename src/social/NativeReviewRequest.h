#pragma once
// The hook for a platform's in-app review prompt. A desktop has none, so nothing is asked.

class NativeReviewRequest {
public:
    static bool RequestReview() { return false; }  // no prompt shown
};
