#pragma once

#include "index/character_data.h"
#include "reader/language_model.h"
#include "recognizer/recognizer.h"

// The character tables the program carries, read once for the whole run and shared with the windows the
// tests open.
inline const CharacterData &characters()
{
    static const CharacterData data;
    return data;
}

// The recognizer read from the weights the program carries, once for the whole run.
inline const Recognizer &embeddedRecognizer()
{
    static const Recognizer recognizer(Recognizer::embeddedWeights());
    return recognizer;
}

// The language model the program carries, read once for the whole run (link quillory_language_model).
inline const LanguageModel &embeddedLanguageModel()
{
    static const LanguageModel model(LanguageModel::embeddedModel());
    return model;
}
