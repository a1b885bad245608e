#include "messages/engine_message.h"

CEngineMessage::~CEngineMessage() = default;
