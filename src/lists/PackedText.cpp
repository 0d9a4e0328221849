/*
 * Makes and frees the heap blocks behind SharedText and PackedText, and turns both into QString
 * and back. A block is one allocation holding its header with the UTF-16 characters right after
 * it; each holder counts one reference, and the last one to release it frees it. PackedText keeps
 * a short Latin-1 text in its own bytes with its length in the tag, and otherwise the block's
 * address.
 */
#include "lists/PackedText.h"

#include <cstdlib>
#include <new>

namespace packed_text {

Block* Block::make(QStringView text)
{
    void* p = std::malloc(sizeof(Block) + size_t(text.size()) * sizeof(char16_t));
    if (!p)
        throw std::bad_alloc();
    // A new block starts with one reference, its maker's.
    auto* b = new (p) Block{{1}, text.size()};
    if (!text.isEmpty())
        std::memcpy(b->data(), text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return b;
}

void Block::release(Block* b)
{
    if (b && b->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~Block();
        std::free(b);
    }
}

}  // namespace packed_text

QString SharedText::toString() const
{
    if (!m_block)
        return QString();
    return m_block->size == 0 ? QString(QLatin1StringView("")) : m_block->view().toString();
}

void SharedText::assign(QStringView text)
{
    // The new block is made before the old one is released, so a failed allocation leaves the text
    // as it was.
    packed_text::Block* b = packed_text::Block::make(text);
    packed_text::Block::release(m_block);
    m_block = b;
}

void SharedText::assign(const QString& text)
{
    if (text.isNull()) {
        packed_text::Block::release(m_block);
        m_block = nullptr;
    } else {
        assign(QStringView(text));
    }
}

QString PackedText::toString() const
{
    if (isNull())
        return QString();
    if (isHeap())
        return block()->view().toString();
    const qsizetype n = tag() & kLengthMask;
    // An empty text comes back empty but not null.
    return n == 0 ? QString(QLatin1StringView("")) : QString(latin1());
}

void PackedText::assignFresh(QStringView text, bool null)
{
    std::memset(m_bytes, 0, sizeof m_bytes);
    if (null)
        return;
    const qsizetype n = text.size();
    if (n <= kInline) {
        const char16_t* s = text.utf16();
        bool latin1 = true;
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] > 0xFF) {
                latin1 = false;
                break;
            }
        }
        if (latin1) {
            for (qsizetype i = 0; i < n; ++i)
                m_bytes[i] = static_cast<unsigned char>(s[i]);
            // The flag keeps an empty inline text's tag nonzero, apart from null's 0. E.g. six
            // characters give tag 0x46.
            m_bytes[kInline] = static_cast<unsigned char>(kInlineFlag | n);
            return;
        }
    }
    packed_text::Block* b = packed_text::Block::make(text);
    std::memcpy(m_bytes, &b, sizeof b);
    m_bytes[kInline] = kHeapFlag;
}

PackedText PackedText::fromLatin1(QLatin1StringView text)
{
    PackedText t;
    const qsizetype n = text.size();
    if (n <= kInline) {
        if (n > 0)
            std::memcpy(t.m_bytes, text.data(), size_t(n));
        t.m_bytes[kInline] = static_cast<unsigned char>(kInlineFlag | n);
        return t;
    }
    t.assignFresh(QString(text), false);
    return t;
}
