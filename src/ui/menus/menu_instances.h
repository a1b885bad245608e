#pragma once

#include <cstdint>

struct CUIMenuItem;

// Instances of Template items, made at run time from the template's prototype (its nested item)
// and kept at the end of the template's menu. Templates are found through nameToItem; an unknown
// template changes nothing.

// Appends a copy of the prototype with the instance id. With absolute set, x and y are menu
// coordinates, else a screen point; width and height replace the prototype's when either is
// nonzero. Returns the instance, null without a template.
CUIMenuItem* UIInstanceTemplate(const char* templateName, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t instanceId, bool absolute);
// Frees every instance of the template.
void UIDestroyInstances(const char* templateName);
// Frees the instance of the template with that id.
void UIDestroyInstanceById(const char* templateName, int32_t instanceId);
// Moves the instances of the template with that id to a screen point.
void UIMoveInstance(const char* templateName, int32_t instanceId, int32_t x, int32_t y);
