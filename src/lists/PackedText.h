#pragma once
// The texts of a list entry, small enough for a million rows in memory.
//
// PackedText (12 bytes) keeps a text of up to 11 Latin-1 characters, what plates and Wiegand
// numbers are, inside itself; a longer text, or one with a character above U+00FF, goes to a
// shared block on the heap that copies only count (equal validity texts of a list share one).
// SharedText (8 bytes) is the heap form alone, for texts that most rows leave null.
// Both keep null apart from empty, as QString does.

#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

namespace packed_text {

// A text on the heap: immutable once made, freed by its last holder.
struct Block {
    std::atomic<int> ref;
    qsizetype size;
    char16_t* data() { return reinterpret_cast<char16_t*>(this + 1); }
    const char16_t* data() const { return reinterpret_cast<const char16_t*>(this + 1); }
    QStringView view() const { return QStringView(data(), size); }

    static Block* make(QStringView text);
    static void retain(Block* b)
    {
        if (b)
            b->ref.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(Block* b);
};

}  // namespace packed_text

class SharedText
{
public:
    SharedText() noexcept = default;
    SharedText(QStringView text) { assign(text); }
    SharedText(const QString& text) { assign(text); }
    SharedText(const SharedText& o) noexcept
        : m_block(o.m_block)
    {
        packed_text::Block::retain(m_block);
    }
    SharedText(SharedText&& o) noexcept
        : m_block(std::exchange(o.m_block, nullptr))
    {}
    ~SharedText() { packed_text::Block::release(m_block); }
    SharedText& operator=(const SharedText& o) noexcept
    {
        packed_text::Block::retain(o.m_block);
        packed_text::Block::release(m_block);
        m_block = o.m_block;
        return *this;
    }
    SharedText& operator=(SharedText&& o) noexcept
    {
        std::swap(m_block, o.m_block);
        return *this;
    }
    SharedText& operator=(const QString& text)
    {
        assign(text);
        return *this;
    }

    bool isNull() const { return m_block == nullptr; }
    qsizetype size() const { return m_block ? m_block->size : 0; }
    QString toString() const;
    explicit operator QString() const { return toString(); }

private:
    void assign(QStringView text);
    void assign(const QString& text);

    packed_text::Block* m_block = nullptr;
};

class PackedText
{
public:
    static constexpr qsizetype kInline = 11;

    PackedText() noexcept { std::memset(m_bytes, 0, sizeof m_bytes); }
    PackedText(QStringView text) { assignFresh(text, false); }
    PackedText(const QString& text) { assignFresh(text, text.isNull()); }
    // From Latin-1 text (never null), without widening it when it fits inside.
    static PackedText fromLatin1(QLatin1StringView text);
    PackedText(const PackedText& o) noexcept
    {
        std::memcpy(m_bytes, o.m_bytes, sizeof m_bytes);
        if (isHeap())
            packed_text::Block::retain(block());
    }
    PackedText(PackedText&& o) noexcept
    {
        std::memcpy(m_bytes, o.m_bytes, sizeof m_bytes);
        std::memset(o.m_bytes, 0, sizeof o.m_bytes);
    }
    ~PackedText() { drop(); }
    PackedText& operator=(const PackedText& o) noexcept
    {
        if (this != &o) {
            if (o.isHeap())
                packed_text::Block::retain(o.block());
            drop();
            std::memcpy(m_bytes, o.m_bytes, sizeof m_bytes);
        }
        return *this;
    }
    PackedText& operator=(PackedText&& o) noexcept
    {
        if (this != &o) {
            drop();
            std::memcpy(m_bytes, o.m_bytes, sizeof m_bytes);
            std::memset(o.m_bytes, 0, sizeof o.m_bytes);
        }
        return *this;
    }
    PackedText& operator=(const QString& text)
    {
        drop();
        assignFresh(text, text.isNull());
        return *this;
    }
    PackedText& operator=(QStringView text)
    {
        drop();
        assignFresh(text, false);
        return *this;
    }

    bool isNull() const { return tag() == 0; }
    bool isEmpty() const { return size() == 0; }
    qsizetype size() const { return isHeap() ? block()->size : tag() & kLengthMask; }
    // True when the text is kept inside the object (Latin-1); then latin1() holds it.
    bool isInline() const { return !isHeap(); }
    // The same for texts that share one heap copy (copies of one text), null for an inline one;
    // only meaningful while such a text lives.
    const void* sharedId() const { return isHeap() ? block() : nullptr; }
    QLatin1StringView latin1() const
    {
        return QLatin1StringView(reinterpret_cast<const char*>(m_bytes), tag() & kLengthMask);
    }

    QString toString() const;
    explicit operator QString() const { return toString(); }

    // An inline text as two words, its unused bytes zero and its length in the top byte of high:
    // equal inline texts (null and empty alike) give equal words. For hashing; a heap text's
    // words mean nothing.
    void inlineWords(quint64& low, quint32& high) const
    {
        std::memcpy(&low, m_bytes, sizeof low);
        unsigned char rest[4] = {m_bytes[8], m_bytes[9], m_bytes[10], static_cast<unsigned char>(tag() & kLengthMask)};
        std::memcpy(&high, rest, sizeof high);
    }

    // Calls f with the text as a QStringView, without allocating: an inline text is widened into a
    // buffer on the stack that lives as long as the call.
    template <typename F> decltype(auto) withView(F&& f) const
    {
        if (isHeap())
            return std::forward<F>(f)(block()->view());
        char16_t buffer[kInline];
        const qsizetype n = tag() & kLengthMask;
        for (qsizetype i = 0; i < n; ++i)
            buffer[i] = m_bytes[i];
        return std::forward<F>(f)(QStringView(buffer, n));
    }

    // The text as a QStringView for as long as this object lives on the stack; an inline text is
    // widened into it. Neither copied nor moved, so the view never dangles.
    class View
    {
    public:
        explicit View(const PackedText& t)
        {
            if (t.isHeap()) {
                m_view = t.block()->view();
                return;
            }
            const qsizetype n = t.tag() & kLengthMask;
            for (qsizetype i = 0; i < n; ++i)
                m_buffer[i] = t.m_bytes[i];
            m_view = QStringView(m_buffer, n);
        }
        View(const View&) = delete;
        View& operator=(const View&) = delete;
        QStringView view() const { return m_view; }
        operator QStringView() const { return m_view; }

    private:
        char16_t m_buffer[kInline];
        QStringView m_view;
    };

    int compare(QStringView other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return withView([&](QStringView v) { return v.compare(other, cs); });
    }

    friend bool operator==(const PackedText& a, const PackedText& b)
    {
        if (a.isInline() && b.isInline())
            return a.size() == b.size() && std::memcmp(a.m_bytes, b.m_bytes, size_t(a.size())) == 0;
        if (a.isHeap() && b.isHeap() && a.block() == b.block())
            return true;
        return a.withView([&](QStringView x) { return b.withView([&](QStringView y) { return x == y; }); });
    }
    friend bool operator==(const PackedText& a, QStringView b)
    {
        return a.isInline() ? a.latin1() == b : a.block()->view() == b;
    }
    friend bool operator==(const PackedText& a, const QString& b) { return a == QStringView(b); }
    friend bool operator==(const PackedText& a, QLatin1StringView b)
    {
        return a.isInline() ? a.latin1() == b : a.block()->view() == b;
    }

private:
    static constexpr unsigned char kInlineFlag = 0x40;
    static constexpr unsigned char kHeapFlag = 0x80;
    static constexpr unsigned char kLengthMask = 0x1F;

    unsigned char tag() const { return m_bytes[kInline]; }
    bool isHeap() const { return (tag() & kHeapFlag) != 0; }
    packed_text::Block* block() const
    {
        packed_text::Block* b;
        std::memcpy(&b, m_bytes, sizeof b);
        return b;
    }
    void drop() noexcept
    {
        if (isHeap())
            packed_text::Block::release(block());
        std::memset(m_bytes, 0, sizeof m_bytes);
    }
    // Expects the object to hold nothing.
    void assignFresh(QStringView text, bool null);

    // The last byte tells the form (and the length of an inline text); a heap form keeps its
    // block's address in the first eight, copied in and out as bytes.
    alignas(4) unsigned char m_bytes[kInline + 1];
};
