#pragma once

/// Registers the outreach components (rating prompt, follow prompt, promotion) by name.
void RegisterOutreachComponents();
