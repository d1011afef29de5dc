// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "accessibility.h"

#include "color.h"
#include "toolkit.h"

#include <oleacc.h>

namespace {

struct ComReleaser {
    void operator()(IUnknown *object) const { object->Release(); }
};

bool IsSelf(const VARIANT &child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

HRESULT Answer(const std::wstring &text, BSTR *answer)
{
    if (!answer)
        return E_POINTER;
    *answer = SysAllocString(text.c_str());
    return *answer ? S_OK : E_OUTOFMEMORY;
}

// The platform's standard object for a control's client area with the name and the
// description of the control's AccessibleText in place of its own; everything else is the
// standard object's: a bar's role and value, an edit control's text, a button's default
// action. Screen readers read the name and the description of the object itself only, never
// of its parts (a bar's arrows and thumb).
class NamedAccessible final : public IAccessible, public IOleWindow
{
public:
    NamedAccessible(HWND control, IAccessible *platform, std::weak_ptr<const AccessibleText> text)
        : control_(control)
        , platform_(platform)
        , text_(std::move(text))
    {
    }

    // Not the standard object's IServiceProvider: it tells UI Automation that the object is the
    // platform's own, and UI Automation would then read the control by itself, nameless.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IAccessible)) {
            *object = static_cast<IAccessible *>(this);
        } else if (IsEqualIID(iid, IID_IOleWindow)) {
            *object = static_cast<IOleWindow *>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const auto left = static_cast<ULONG>(InterlockedDecrement(&references_));
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override { return platform_->GetTypeInfoCount(count); }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo **info) override
    {
        return platform_->GetTypeInfo(index, locale, info);
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID locale, DISPID *ids) override
    {
        return platform_->GetIDsOfNames(iid, names, count, locale, ids);
    }

    // A late-bound call comes to this object's own methods, found by the standard object's
    // description of the interface.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID locale, WORD flags, DISPPARAMS *arguments,
                                     VARIANT *result, EXCEPINFO *exception, UINT *wrongArgument) override
    {
        ITypeInfo *info = nullptr;
        if (const HRESULT described = platform_->GetTypeInfo(0, locale, &info); FAILED(described))
            return described;
        const HRESULT invoked = DispInvoke(static_cast<IAccessible *>(this), info, member, flags, arguments, result,
                                           exception, wrongArgument);
        info->Release();
        return invoked;
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override
    {
        if (const auto text = text_.lock(); text && IsSelf(child) && !text->name.empty())
            return Answer(text->name, name);
        return platform_->get_accName(child, name);
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *description) override
    {
        if (const auto text = text_.lock(); text && IsSelf(child) && text->description)
            return Answer(text->description(), description);
        return platform_->get_accDescription(child, description);
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override { return platform_->get_accParent(parent); }

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *count) override { return platform_->get_accChildCount(count); }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **object) override
    {
        return platform_->get_accChild(child, object);
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) override
    {
        return platform_->get_accValue(child, value);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) override
    {
        return platform_->get_accRole(child, role);
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) override
    {
        return platform_->get_accState(child, state);
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *help) override
    {
        return platform_->get_accHelp(child, help);
    }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child, LONG *topic) override
    {
        return platform_->get_accHelpTopic(file, child, topic);
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *shortcut) override
    {
        return platform_->get_accKeyboardShortcut(child, shortcut);
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *child) override { return platform_->get_accFocus(child); }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *children) override
    {
        return platform_->get_accSelection(children);
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) override
    {
        return platform_->get_accDefaultAction(child, action);
    }

    HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override { return platform_->accSelect(how, child); }

    HRESULT STDMETHODCALLTYPE accLocation(LONG *left, LONG *top, LONG *width, LONG *height, VARIANT child) override
    {
        return platform_->accLocation(left, top, width, height, child);
    }

    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT *end) override
    {
        return platform_->accNavigate(direction, start, end);
    }

    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT *child) override
    {
        return platform_->accHitTest(left, top, child);
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return platform_->accDoDefaultAction(child);
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return platform_->put_accName(child, name);
    }

    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return platform_->put_accValue(child, value);
    }

    // Tells WindowFromAccessibleObject the control's window, as the standard object does.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *window) override
    {
        if (!window)
            return E_POINTER;
        *window = control_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

private:
    ~NamedAccessible() = default;

    LONG references_ = 1;
    HWND control_;
    std::unique_ptr<IAccessible, ComReleaser> platform_;
    // The control's text for as long as the control lives: a screen reader may hold the object longer.
    std::weak_ptr<const AccessibleText> text_;
};

} // namespace

std::optional<LRESULT> AccessibleObject(HWND control, WPARAM wParam, LPARAM lParam,
                                        const std::shared_ptr<const AccessibleText> &text)
{
    // The object's id comes as a DWORD in lParam, whatever LPARAM's width.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || (text->name.empty() && !text->description))
        return std::nullopt;
    // A screen reader's calls reach the object through COM, in this thread's apartment: the
    // thread joins one the first time it is asked, and stays in it while it runs.
    static const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(apartment) && apartment != RPC_E_CHANGED_MODE)
        return std::nullopt;
    IAccessible *platform = nullptr;
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void **>(&platform))))
        return std::nullopt;
    auto *named = new NamedAccessible(control, platform, text);
    const LRESULT answer = LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible *>(named));
    named->Release();
    // A failure comes back as its HRESULT, which is negative.
    if (answer < 0)
        return std::nullopt;
    return answer;
}

void NotifyDescriptionChange(HWND control)
{
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

std::wstring ColorDescription(COLORREF color)
{
    return Widen(ColorDescription(GetRValue(color), GetGValue(color), GetBValue(color)));
}
